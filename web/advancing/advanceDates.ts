// The show dates the Advance page lists: named, real dates, each once, in date order.

export interface AdvanceDate {
  id: string;
  name?: string | null;
  city?: string | null;
  date?: string | null;
}

export const placeholderVenueNames = ['tbc', 'tba', 'placeholder', '?'];

/** Drops repeats of date + name, unnamed rows and placeholder names; sorts by date ascending. */
export function advanceDateList<T extends AdvanceDate>(rows: T[]): T[] {
  const seen = new Set<string>();
  const kept: T[] = [];
  for (const row of rows) {
    const name = (row.name ?? '').trim();
    if (name === '' || placeholderVenueNames.includes(name.toLowerCase())) continue;
    const key = (row.date ?? '') + '-' + (row.name ?? '');
    if (seen.has(key)) continue;
    seen.add(key);
    kept.push(row);
  }
  return kept.sort((a, b) => (a.date ?? '').localeCompare(b.date ?? ''));
}
