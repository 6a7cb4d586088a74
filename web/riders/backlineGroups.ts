// The backline tab's groups: the built-in categories in their order, then the custom ones alphabetically.

export const BUILT_IN_BACKLINE = ['drums', 'keys', 'guitars', 'bass', 'vocals', 'other'] as const;
export const BACKLINE_LABELS: Readonly<Record<string, string>> = {
  drums: 'Drums', keys: 'Keys', guitars: 'Guitars', bass: 'Bass', vocals: 'Vocals', other: 'Other',
};
export const PROVIDERS = [
  { value: 'artist', label: 'Artist' },
  { value: 'venue', label: 'Venue' },
  { value: 'promoter', label: 'Promoter' },
  { value: 'other', label: 'Other' },
];

const key = (text: string) => text.trim().toLowerCase();
const isBuiltIn = (category: string) => (BUILT_IN_BACKLINE as readonly string[]).includes(key(category));

/** The custom categories: the pack's list plus any used by an item, without repeats ignoring case, sorted. */
export function customBacklineCategories(packCategories: readonly unknown[] | null | undefined, items: readonly { category?: string | null }[]): string[] {
  const seen = new Map<string, string>();
  const offer = (value: unknown) => {
    if (typeof value !== 'string' || !value.trim() || isBuiltIn(value) || seen.has(key(value))) return;
    seen.set(key(value), value.trim());
  };
  (packCategories ?? []).forEach(offer);
  items.forEach((item) => offer(item.category));
  return [...seen.values()].sort((a, b) => a.localeCompare(b));
}

export interface BacklineGroup<T> {
  category: string;
  items: T[];
}

/** Groups with items only, built-in first, items matched to groups ignoring case. */
export function groupBackline<T extends { category?: string | null }>(items: readonly T[], packCategories?: readonly unknown[] | null): BacklineGroup<T>[] {
  const order = [...BUILT_IN_BACKLINE, ...customBacklineCategories(packCategories, items)];
  return order
    .map((category) => ({ category, items: items.filter((item) => key(item.category || 'other') === key(category)) }))
    .filter((group) => group.items.length > 0);
}

/** The pack's list with a new category appended, unless it is built in or already there (ignoring case). */
export function withBacklineCategory(packCategories: readonly unknown[] | null | undefined, name: string): string[] | null {
  const list = (packCategories ?? []).filter((c): c is string => typeof c === 'string');
  if (!name.trim() || isBuiltIn(name) || list.some((c) => key(c) === key(name))) return null;
  return [...list, name.trim()];
}
