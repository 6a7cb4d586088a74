// Status changes and removals of one tour, through the entity interface (so they queue offline). Every way of
// deleting a tour (the artist page, the bin and its purge, the road list, the day sheet's Delete Tour) goes
// through `deleteTour`: the store removes the tour's records with it, and the backend deletes them with the
// tour in one transaction.

import type { TourLike } from './tourStatus';

type Row = Record<string, unknown>;

/** The entity calls the tour operations use; the store's entity handle satisfies it. */
export interface TourEntities {
  Tour: {
    update(id: string, changes: Row): Promise<unknown>;
    delete(id: string): Promise<unknown>;
  };
}

export const BIN_KEEP_DAYS = 14;
const DAY_MS = 86_400_000;

export async function moveTourToBin(entities: TourEntities, tourId: string, now: Date = new Date()): Promise<void> {
  await entities.Tour.update(tourId, { status: 'deleted', deleted_at: now.toISOString() });
}

export async function restoreTourFromBin(entities: TourEntities, tourId: string): Promise<void> {
  await entities.Tour.update(tourId, { status: 'planning', deleted_at: null });
}

/** Deletes the tour with everything that belongs to it: its show dates, day sheets, money, merchandise. */
export async function deleteTour(entities: TourEntities, tourId: string): Promise<void> {
  await entities.Tour.delete(tourId);
}

/** Whole days since the tour went to the bin (0 when it has no moment, or a moment in the future). */
export function daysInBin(tour: Pick<TourLike, 'deleted_at'>, now: Date = new Date()): number {
  const since = tour.deleted_at ? Date.parse(tour.deleted_at) : Number.NaN;
  if (Number.isNaN(since)) return 0;
  return Math.max(0, Math.floor((now.getTime() - since) / DAY_MS));
}

export function daysUntilPermanentDeletion(tour: Pick<TourLike, 'deleted_at'>, now: Date = new Date()): number {
  return BIN_KEEP_DAYS - daysInBin(tour, now);
}

export function isExpiredInBin(tour: Pick<TourLike, 'deleted_at'>, now: Date = new Date()): boolean {
  return Boolean(tour.deleted_at) && daysInBin(tour, now) >= BIN_KEEP_DAYS;
}

/**
 * Deletes every listed bin tour kept 14 whole days or more, one delete per tour, not waiting for each
 * other. Answers the ids it removed; a failed delete is logged and left for the next time.
 */
export async function purgeExpiredTours(entities: TourEntities, binTours: readonly TourLike[], now: Date = new Date()): Promise<string[]> {
  const expired = binTours.filter((tour) => isExpiredInBin(tour, now));
  const results = await Promise.allSettled(expired.map((tour) => deleteTour(entities, tour.id)));
  const removed: string[] = [];
  results.forEach((result, index) => {
    if (result.status === 'fulfilled') removed.push(expired[index].id);
    else console.error('[TourBin] Purge failed for', expired[index].id, result.reason);
  });
  return removed;
}
