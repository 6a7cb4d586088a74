// Status changes and removals of one tour, through the entity interface (so they queue offline).

import type { TourLike } from './tourStatus';

type Row = Record<string, unknown>;

/** The entity calls the tour operations use; the store's entity handles satisfy it. */
export interface RecordPort {
  filter(where: Row): Promise<Row[]>;
  update(id: string, changes: Row): Promise<unknown>;
  delete(id: string): Promise<unknown>;
}

export type TourEntities = Record<string, Pick<RecordPort, 'filter' | 'delete'> & Partial<RecordPort>> & {
  Tour: Pick<RecordPort, 'update' | 'delete'>;
};

export const BIN_KEEP_DAYS = 14;
const DAY_MS = 86_400_000;

export async function moveTourToBin(entities: Pick<TourEntities, 'Tour'>, tourId: string, now: Date = new Date()): Promise<void> {
  await entities.Tour.update(tourId, { status: 'deleted', deleted_at: now.toISOString() });
}

export async function restoreTourFromBin(entities: Pick<TourEntities, 'Tour'>, tourId: string): Promise<void> {
  await entities.Tour.update(tourId, { status: 'planning', deleted_at: null });
}

/** The tour record alone; its records stay. */
export async function deleteTourRecord(entities: Pick<TourEntities, 'Tour'>, tourId: string): Promise<void> {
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
export async function purgeExpiredTours(entities: Pick<TourEntities, 'Tour'>, binTours: readonly TourLike[], now: Date = new Date()): Promise<string[]> {
  const expired = binTours.filter((tour) => isExpiredInBin(tour, now));
  const results = await Promise.allSettled(expired.map((tour) => deleteTourRecord(entities, tour.id)));
  const removed: string[] = [];
  results.forEach((result, index) => {
    if (result.status === 'fulfilled') removed.push(expired[index].id);
    else console.error('[TourBin] Purge failed for', expired[index].id, result.reason);
  });
  return removed;
}
