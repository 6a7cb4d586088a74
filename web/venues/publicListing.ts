// The public list's search, count line and size line.
import type { PublicVenueRow } from './directoryApi';

const SEARCHED = ['name', 'city', 'country', 'region', 'venue_type'] as const;

/** Records whose name, city, country, region or venue type contains the trimmed, lower-cased query. */
export function filterPublicVenues(rows: readonly PublicVenueRow[], query: string): PublicVenueRow[] {
  const wanted = query.trim().toLowerCase();
  if (!wanted) return [...rows];
  return rows.filter((row) => SEARCHED.some((field) => String(row[field] ?? '').toLowerCase().includes(wanted)));
}

/** "12 venues", "1 venue matching "brix"". */
export function publicCountLine(count: number, trimmedQuery: string): string {
  const noun = count === 1 ? ' venue' : ' venues';
  return count.toLocaleString() + noun + (trimmedQuery ? ` matching "${trimmedQuery}"` : '');
}

/** The capacity (locale-formatted) with the band, or the band alone. */
export function sizeLine(venue: Pick<PublicVenueRow, 'capacity' | 'cap_band'>): string {
  if (venue.capacity !== null && venue.capacity !== undefined) {
    return venue.capacity.toLocaleString() + (venue.cap_band ? ' · ' + venue.cap_band : '');
  }
  return venue.cap_band ?? '';
}
