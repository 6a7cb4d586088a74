// The places around a venue kept on its directory record: their categories in display order, the order
// within a category, how a distance reads and the directions links of a place.
import { NEARBY_CATEGORIES, type NearbyPlace as StoredNearbyPlace } from '../../venues/venueRecord';

export { NEARBY_CATEGORIES };

export const NEARBY_STALE_DAYS = 14;

/** A place as the panel shows it: a stored place with its id, name, category and source known. */
export type NearbyPlace = StoredNearbyPlace & { id: string; name: string; category: string; source: 'google' | 'user' };

const isNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
const CATEGORY_KEYS: ReadonlySet<string> = new Set(NEARBY_CATEGORIES.map((category) => category.key));

/** The stored places the panel shows: named places of the ten categories (others are not shown). */
export function shownPlaces(stored: readonly StoredNearbyPlace[] | null | undefined): NearbyPlace[] {
  return (stored ?? []).flatMap((place) =>
    typeof place.name === 'string' && place.name && typeof place.category === 'string' && CATEGORY_KEYS.has(place.category)
      ? [{ ...place, id: String(place.id ?? ''), name: place.name, category: place.category, source: place.source === 'user' ? 'user' : 'google' } as NearbyPlace]
      : [],
  );
}

/** The places of one category: users' first, then nearest first, places without a distance last. */
export function placesOfCategory(places: readonly NearbyPlace[], category: string): NearbyPlace[] {
  return places
    .filter((place) => place.category === category)
    .sort((a, b) => {
      if ((a.source === 'user') !== (b.source === 'user')) return a.source === 'user' ? -1 : 1;
      const da = isNumber(a.distance_m) ? a.distance_m : Infinity;
      const db = isNumber(b.distance_m) ? b.distance_m : Infinity;
      return da === db ? 0 : da < db ? -1 : 1;
    });
}

/** "950m" under a kilometre, else kilometres with one decimal: "1.2km". */
export function formatNearbyDistance(metres: number): string {
  return metres < 1000 ? `${Math.round(metres)}m` : `${(metres / 1000).toFixed(1)}km`;
}

/** Whether the places were fetched more than fourteen days ago, or never. */
export function nearbyIsStale(fetchedAt: string | null | undefined, now: Date = new Date()): boolean {
  const at = fetchedAt ? Date.parse(fetchedAt) : Number.NaN;
  return Number.isNaN(at) || now.getTime() - at > NEARBY_STALE_DAYS * 86_400_000;
}

export function nearbyDirections(place: NearbyPlace, venue: { latitude?: number | null; longitude?: number | null } | null): { google: string; apple: string; waze: string } {
  const positioned = isNumber(place.lat) && isNumber(place.lng);
  const position = positioned ? `${place.lat},${place.lng}` : '';
  const described = [place.name, place.address].filter(Boolean).join(' ');
  const google = new URLSearchParams({ api: '1', destination: positioned ? position : described });
  if (place.source === 'google') google.set('destination_place_id', place.id);
  if (venue && isNumber(venue.latitude) && isNumber(venue.longitude)) google.set('origin', `${venue.latitude},${venue.longitude}`);
  const apple = positioned ? new URLSearchParams({ daddr: position, q: place.name, dirflg: 'd' }) : new URLSearchParams({ q: described });
  const waze = positioned ? new URLSearchParams({ ll: position, navigate: 'yes' }) : new URLSearchParams({ q: described });
  return {
    google: `https://www.google.com/maps/dir/?${google}`,
    apple: `https://maps.apple.com/?${apple}`,
    waze: `https://waze.com/ul?${waze}`,
  };
}
