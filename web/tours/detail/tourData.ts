// Reads shared by the tour pages: the signed-in user and one tour, both through the entity interface.
import { useQuery } from '@tanstack/react-query';
import { appClient } from '../../app/wiring/appClient';
import type { TourRecord, UserRecord } from '../../store/entityMap';

export const FIVE_MINUTES = 300_000;
export const THIRTY_MINUTES = 1_800_000;

export type TourUser = UserRecord & { id: string; email?: string | null; role?: string | null };

export function useCurrentUser() {
  return useQuery({
    queryKey: ['currentUser'],
    queryFn: async () => (await appClient.auth.me()) as TourUser,
    staleTime: FIVE_MINUTES,
    retry: false,
  });
}

/** The tour of that id, or null when there is none. */
export async function readTour(id: string): Promise<TourRecord | null> {
  const rows = (await appClient.entities.Tour.filter({ id })) as TourRecord[];
  return rows[0] ?? null;
}

export function useTour(id: string | undefined) {
  return useQuery({
    queryKey: ['tour', id],
    queryFn: () => readTour(id as string),
    enabled: Boolean(id),
    staleTime: FIVE_MINUTES,
    gcTime: THIRTY_MINUTES,
  });
}
