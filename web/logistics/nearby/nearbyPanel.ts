// What the Nearby panel shows before its list, and its header line: the rules, apart from the requests.
import { isShowDay, type CanonicalVenue, type ShowDateKey } from '../../venues/venueRecord';

export type SeedState = 'idle' | 'running' | 'failed' | 'done';

export const NEARBY_TEXTS = {
  needsNameAndCity: 'Add a venue name + city to see nearby amenities.',
  lookingUp: 'Looking up this venue…',
  seedFailed:
    "Couldn't find this venue via Google. Add details via Auto-Fill in the Venue Details section — Nearby will appear once it's in the database.",
  preparing: 'Preparing Tonight’s City…',
} as const;

const blankOrTbc = (text: string | null | undefined) => {
  const trimmed = (text ?? '').trim();
  return trimmed === '' || trimmed.toLowerCase() === 'tbc';
};

/** Whether the day names a venue the directory can be asked about (a name and a city, neither "TBC"). */
export function namesAVenue(showDate: ShowDateKey): boolean {
  return !blankOrTbc(showDate.name) && !blankOrTbc(showDate.city);
}

/** The message in place of the list, or null when the directory venue is there to list its places. */
export function nearbyMessage(showDate: ShowDateKey | null | undefined, venue: CanonicalVenue | null | undefined, seed: SeedState): string | null {
  if (!showDate) return NEARBY_TEXTS.preparing;
  if (!namesAVenue(showDate)) return NEARBY_TEXTS.needsNameAndCity;
  if (!isShowDay(showDate)) return NEARBY_TEXTS.preparing;
  if (venue) return null;
  if (seed === 'running') return NEARBY_TEXTS.lookingUp;
  if (seed === 'failed') return NEARBY_TEXTS.seedFailed;
  return NEARBY_TEXTS.preparing;
}

/** Seeding starts once, for a show day naming a venue, after the match answered nothing. */
export function shouldSeed(showDate: ShowDateKey | null | undefined, matchAnswered: boolean, venue: CanonicalVenue | null | undefined, seed: SeedState): boolean {
  return Boolean(showDate && isShowDay(showDate) && namesAVenue(showDate) && matchAnswered && !venue && seed === 'idle');
}

/** The automatic first fetch: a directory venue whose places were never fetched, asked once. */
export function shouldFetchFirst(venue: CanonicalVenue | null | undefined, alreadyAsked: boolean): boolean {
  return Boolean(venue && !venue.nearby_places_fetched_at && !alreadyAsked);
}

export function nearbyHeader(venue: CanonicalVenue | null | undefined, fetching: boolean): string {
  if (fetching) return 'Fetching nearby places…';
  const fetchedAt = venue?.nearby_places_fetched_at ? new Date(venue.nearby_places_fetched_at) : null;
  if (venue && fetchedAt && !Number.isNaN(fetchedAt.getTime())) return `Nearby ${venue.name ?? ''} · updated ${fetchedAt.toISOString().slice(0, 10)}`;
  return 'Tap Refresh to load nearby places';
}

export function refreshTitle(stale: boolean, staleDays: number): string {
  return stale
    ? `Last fetched more than ${staleDays} days ago — click to refresh (admin only, 24h rate limit server-side)`
    : 'Refresh from Google (admin only, 24h rate limit server-side)';
}
