// The administrators' venue list: its search and each row's summary line.
import type { CanonicalVenue } from './venueRecord';

const SEARCHED = ['name', 'city', 'country', 'region', 'postcode'] as const;

export function filterAdminVenues(venues: readonly CanonicalVenue[], query: string): CanonicalVenue[] {
  const wanted = query.trim().toLowerCase();
  if (!wanted) return [...venues];
  return venues.filter((venue) => SEARCHED.some((field) => String(venue[field] ?? '').toLowerCase().includes(wanted)));
}

/** "city · region · country · cap 1,700 · 2 PDFs", parts only when present. */
export function adminRowLine(venue: CanonicalVenue): string {
  let line = [venue.city, venue.region, venue.country].filter((part) => part && String(part).trim()).join(' · ');
  if (venue.capacity !== null && venue.capacity !== undefined) line += ' · cap ' + venue.capacity.toLocaleString();
  const documents = venue.spec_pdf_urls?.length ?? 0;
  if (documents > 0) line += ' · ' + documents + ' PDF' + (documents > 1 ? 's' : '');
  return line;
}

/** The editor's patch: the touched fields' raw texts; null when nothing was touched. */
export function editorPatch(pending: Record<string, string>): Record<string, string> | null {
  return Object.keys(pending).length > 0 ? { ...pending } : null;
}
