// Counts in the synchronisation screens' texts: "1 conflict", "2 conflicts".

/** "s" unless the count is exactly 1. */
export function pluralS(count: number): string {
  return count === 1 ? '' : 's';
}

/** The count and the noun, with "s" unless the count is 1: plur(2, "stuck item") gives "2 stuck items". */
export function plur(count: number, noun: string): string {
  return count + ' ' + noun + pluralS(count);
}
