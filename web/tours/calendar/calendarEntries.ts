// The personal calendar's entries: every day of the user's tours (built in memory, never stored), filtered by
// artist, day type and search text, with each artist's colour and the days where two artists clash.

export interface CalendarTour {
  id: string;
  name?: string | null;
  artist_id?: string | null;
  artist_name?: string | null;
  status?: string | null;
  deleted_at?: string | null;
}

export interface CalendarArtist {
  id: string;
  name?: string | null;
}

export interface CalendarShowDate {
  id: string;
  tour_id?: string | null;
  date?: string | null;
  name?: string | null;
  venue_name?: string | null;
  city?: string | null;
  venue_city?: string | null;
  country?: string | null;
  venue_country?: string | null;
  day_type?: string | null;
}

export interface CalendarEntry {
  id: string;
  date: string;
  dayTitle: string;
  venueName: string;
  city: string;
  country: string;
  dayType: string;
  tourId: string;
  tourName: string;
  artistId: string;
  artistName: string;
}

const key = (text: string | null | undefined) => (text ?? '').trim().toLowerCase();

/** The artist a tour belongs to: by id, or for a tour without one by its artist name (trimmed, any case). */
export function artistOfTour(tour: CalendarTour, artists: readonly CalendarArtist[]): CalendarArtist | null {
  if (tour.artist_id) return artists.find((artist) => artist.id === tour.artist_id) ?? null;
  const name = key(tour.artist_name);
  return name ? (artists.find((artist) => key(artist.name) === name) ?? null) : null;
}

export function isCalendarTour(tour: CalendarTour): boolean {
  return !tour.deleted_at && tour.status !== 'archived' && tour.status !== 'deleted';
}

export function calendarEntries(tours: readonly CalendarTour[], dates: readonly CalendarShowDate[], artists: readonly CalendarArtist[]): CalendarEntry[] {
  const toursById = new Map<string, { tour: CalendarTour; artist: CalendarArtist }>();
  for (const tour of tours) {
    if (!isCalendarTour(tour)) continue;
    const artist = artistOfTour(tour, artists);
    if (artist) toursById.set(tour.id, { tour, artist });
  }
  const entries: CalendarEntry[] = [];
  for (const date of dates) {
    const owner = toursById.get(date.tour_id ?? '');
    if (!owner || !date.date) continue;
    const title = date.name || date.venue_name || '';
    entries.push({
      id: date.id,
      date: date.date,
      dayTitle: title,
      venueName: title,
      city: date.city || date.venue_city || '',
      country: date.country || date.venue_country || '',
      dayType: date.day_type || 'show_day',
      tourId: owner.tour.id,
      tourName: owner.tour.name ?? '',
      artistId: owner.artist.id,
      artistName: owner.artist.name || owner.tour.artist_name || 'Unknown',
    });
  }
  return entries.sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
}

export const DAY_TYPE_FILTERS = [
  { key: 'show_day', chip: 'Shows', label: 'Show' },
  { key: 'travel_day', chip: 'Travel', label: 'Travel' },
  { key: 'day_off', chip: 'Days Off', label: 'Day Off' },
  { key: 'rehearsal_day', chip: 'Rehearsal', label: 'Rehearsal' },
  { key: 'promo_day', chip: 'Promo', label: 'Promo' },
  { key: 'festival_day', chip: 'Festival', label: 'Festival' },
] as const;

export function dayTypeListLabel(dayType: string): string {
  return DAY_TYPE_FILTERS.find((entry) => entry.key === dayType)?.label ?? dayType;
}

export interface EntryFilter {
  hiddenArtistIds: readonly string[];
  dayTypes: readonly string[];
  search: string;
}

export function filterEntries(entries: readonly CalendarEntry[], filter: EntryFilter): CalendarEntry[] {
  const search = filter.search.trim().toLowerCase();
  return entries.filter(
    (entry) =>
      !filter.hiddenArtistIds.includes(entry.artistId) &&
      (filter.dayTypes.length === 0 || filter.dayTypes.includes(entry.dayType)) &&
      (!search || [entry.dayTitle, entry.city, entry.country, entry.artistName, entry.tourName].join(' ').toLowerCase().includes(search)),
  );
}

/** More than one entry on the day, from more than one artist (personal events have none). */
export function isClash(dayEntries: readonly { artistId?: string | null }[]): boolean {
  if (dayEntries.length < 2) return false;
  return new Set(dayEntries.map((entry) => entry.artistId).filter(Boolean)).size > 1;
}

export const ARTIST_COLOUR_KEYS = [
  'purple', 'blue', 'emerald', 'orange', 'pink', 'cyan', 'amber', 'indigo',
  'red', 'rose', 'fuchsia', 'violet', 'sky', 'teal', 'lime', 'yellow',
] as const;
export type ArtistColourKey = (typeof ARTIST_COLOUR_KEYS)[number];

export const ARTIST_COLOUR_PICKER_ORDER: readonly ArtistColourKey[] = [
  'red', 'rose', 'pink', 'fuchsia', 'purple', 'violet', 'indigo', 'blue',
  'sky', 'cyan', 'teal', 'emerald', 'lime', 'yellow', 'amber', 'orange',
];

/** The artists sorted by id; the i-th takes its chosen colour when it names a palette key, else key i mod 16. */
export function artistColours(artists: readonly CalendarArtist[], chosen: Record<string, string>): Record<string, ArtistColourKey> {
  const sorted = [...artists].sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
  return Object.fromEntries(
    sorted.map((artist, index) => {
      const choice = chosen[artist.id];
      const valid = (ARTIST_COLOUR_KEYS as readonly string[]).includes(choice) ? (choice as ArtistColourKey) : null;
      return [artist.id, valid ?? ARTIST_COLOUR_KEYS[index % ARTIST_COLOUR_KEYS.length]];
    }),
  );
}
