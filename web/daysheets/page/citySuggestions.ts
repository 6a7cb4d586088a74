// City suggestions of the day header's city box: names starting with the typed text (accents, case and blanks
// ignored), one per name and country, exact names first, then the most populous; at most eight.
import type { WorldCity } from '../../logistics/timezones';

const fold = (text: string) => text.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase().trim();

export function citySuggestions(records: readonly WorldCity[], typed: string, limit = 8): { name: string; iso2: string }[] {
  const wanted = fold(typed);
  if (wanted.length < 2) return [];
  const seen = new Set<string>();
  const matches: WorldCity[] = [];
  for (const record of records) {
    const name = fold(record.city);
    if (!name.startsWith(wanted)) continue;
    const key = `${name}|${record.iso2}`;
    if (seen.has(key)) continue;
    seen.add(key);
    matches.push(record);
  }
  matches.sort((a, b) => Number(fold(b.city) === wanted) - Number(fold(a.city) === wanted) || (b.pop ?? 0) - (a.pop ?? 0));
  return matches.slice(0, limit).map((record) => ({ name: record.city, iso2: record.iso2 }));
}
