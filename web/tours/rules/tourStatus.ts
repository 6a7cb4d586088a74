// Tour statuses and the bin test, shared by every tour list.

export const TOUR_STATUSES = ['offer', 'planning', 'active', 'completed', 'archived', 'deleted'] as const;
export type TourStatus = (typeof TOUR_STATUSES)[number];

/** The statuses a picker offers, with their labels ("deleted" is never offered). */
export const PICKABLE_STATUSES: ReadonlyArray<{ value: TourStatus; label: string }> = [
  { value: 'offer', label: 'Offer' },
  { value: 'planning', label: 'Planning' },
  { value: 'active', label: 'Active' },
  { value: 'completed', label: 'Completed' },
  { value: 'archived', label: 'Archived' },
];

export interface TourLike {
  id: string;
  name?: string | null;
  artist_name?: string | null;
  artist_id?: string | null;
  status?: string | null;
  start_date?: string | null;
  end_date?: string | null;
  deleted_at?: string | null;
  assigned_users?: string[] | null;
  created_at?: string | null;
}

/** A missing status reads as "planning". */
export function tourStatus(tour: Pick<TourLike, 'status'>): string {
  return tour.status || 'planning';
}

export function statusLabel(status: string | null | undefined): string {
  const found = PICKABLE_STATUSES.find((entry) => entry.value === (status || 'planning'));
  return found ? found.label : (status ?? '');
}

/** In the bin: status "deleted" or a `deleted_at` moment. */
export function isInBin(tour: Pick<TourLike, 'status' | 'deleted_at'>): boolean {
  return tour.status === 'deleted' || Boolean(tour.deleted_at);
}
