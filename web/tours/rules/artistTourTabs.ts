// The tabs of one artist's tour grid and the tiles that merge tours of the same name.

import { compareByReferenceNewestFirst, compareToursForList, isPreviousTour } from './tourDates';
import { isInBin, tourStatus, type TourLike } from './tourStatus';
import { textKey } from '../../foundation/textKeys';

export type ArtistTab = 'current' | 'previous' | 'offers' | 'archived';

export function toursOfArtist<T extends TourLike>(tours: readonly T[], artistName: string): T[] {
  const wanted = textKey(artistName);
  return tours.filter((tour) => textKey(tour.artist_name) === wanted);
}

/** The tours of each tab, in tour order (before tiles are merged). */
export function toursByTab<T extends TourLike>(tours: readonly T[], now: Date = new Date()): Record<ArtistTab, T[]> {
  const live = tours.filter((tour) => !isInBin(tour));
  const ordinary = live.filter((tour) => !['offer', 'archived'].includes(tourStatus(tour)));
  const sorted = (list: T[]) => [...list].sort(compareToursForList);
  return {
    current: sorted(ordinary.filter((tour) => !isPreviousTour(tour, now))),
    previous: sorted(ordinary.filter((tour) => isPreviousTour(tour, now))),
    offers: sorted(live.filter((tour) => tourStatus(tour) === 'offer')),
    archived: sorted(live.filter((tour) => tourStatus(tour) === 'archived')),
  };
}

export interface TourTile<T extends TourLike> {
  /** The first tour of the group: its fields and id are the tile's. */
  tour: T;
  start_date: string | null;
  end_date: string | null;
}

/** Tours whose names are equal trimmed and without case become one tile spanning all their dates. */
export function mergeTiles<T extends TourLike>(tours: readonly T[], tab: ArtistTab): Array<TourTile<T>> {
  const tiles = new Map<string, TourTile<T>>();
  for (const tour of tours) {
    const name = textKey(tour.name);
    const tile = tiles.get(name);
    if (!tile) {
      tiles.set(name, { tour, start_date: tour.start_date || null, end_date: tour.end_date || null });
      continue;
    }
    if (tour.start_date && (!tile.start_date || tour.start_date < tile.start_date)) tile.start_date = tour.start_date;
    if (tour.end_date && (!tile.end_date || tour.end_date > tile.end_date)) tile.end_date = tour.end_date;
  }
  const list = [...tiles.values()];
  if (tab === 'previous') list.sort(compareByReferenceNewestFirst);
  return list;
}

/** Tours of the artist that are in the bin by either mark (the header's "in bin" link counts them). */
export function binCount(tours: readonly TourLike[]): number {
  return tours.filter(isInBin).length;
}
