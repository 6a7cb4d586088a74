// The query keys of the directory and the refreshes writes ask for.
import type { QueryClient } from '@tanstack/react-query';
import type { CanonicalVenue, ShowDateKey } from './venueRecord';

export const CANONICAL_VENUE_KEY = 'canonicalVenue';
export const CANONICAL_VENUE_FRESH_MS = 5 * 60_000;

/** ["canonicalVenue", place id, name, city, country] of a show date. */
export function canonicalVenueQueryKey(showDate: ShowDateKey): unknown[] {
  return [CANONICAL_VENUE_KEY, showDate.google_place_id ?? null, showDate.name ?? null, showDate.city ?? null, showDate.country ?? null];
}

export const PUBLIC_VENUES_KEY = ['publicVenues'] as const;
export const publicVenueKey = (id: string) => ['publicVenue', id] as const;
export const ADMIN_ALL_VENUES_KEY = ['adminAllVenues'] as const;
export const adminSubmissionsKey = (status: string) => ['adminVenueSubmissions', status] as const;

/** Every match answer is asked again. */
export function refreshCanonicalMatches(queryClient: QueryClient): Promise<void> {
  return queryClient.invalidateQueries({ queryKey: [CANONICAL_VENUE_KEY] });
}

/** A fresh copy of a record replaces it in every cached match answer with the same id. */
export function putIntoCachedMatches(queryClient: QueryClient, venue: CanonicalVenue): void {
  for (const [key, cached] of queryClient.getQueriesData<CanonicalVenue | null>({ queryKey: [CANONICAL_VENUE_KEY] })) {
    if (cached && cached.id === venue.id) queryClient.setQueryData(key, venue);
  }
}

/** What administrators' writes refresh: their list and every match. */
export async function refreshAfterAdminWrite(queryClient: QueryClient): Promise<void> {
  await Promise.all([queryClient.invalidateQueries({ queryKey: ADMIN_ALL_VENUES_KEY }), refreshCanonicalMatches(queryClient)]);
}
