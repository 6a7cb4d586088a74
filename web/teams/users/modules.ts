// The modules a grant or an invitation allows, with their labels and short letters.
export const MODULE_CHOICES = [
  { key: 'budgeting', label: 'Budgeting', letter: 'B' },
  { key: 'on_the_road', label: 'On The Road', letter: 'OTR' },
  { key: 'tourvane', label: 'Tourvane', letter: 'TV' },
  { key: 'merch', label: 'Merch', letter: 'M' },
] as const;

export const DEFAULT_MODULES: readonly string[] = ['budgeting', 'on_the_road', 'tourvane'];

const LETTERS: Record<string, string> = { budgeting: 'B', on_the_road: 'OTR', tourvane: 'TV', merch: 'M', riders: 'R', advance: 'A' };

/** Short letters of module keys, for the assignment chips; an unknown key shows "B". */
export function moduleLetters(keys: readonly string[] | null | undefined): string {
  return (keys ?? []).map((key) => LETTERS[key] ?? 'B').join(', ');
}

export function toggleModule(selected: readonly string[], key: string): string[] {
  return selected.includes(key) ? selected.filter((k) => k !== key) : [...selected, key];
}
