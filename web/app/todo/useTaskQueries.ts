import { useQuery } from '@tanstack/react-query';
import type { TaskStore } from './taskStore';
import { ownTasks, toursOffered } from './taskRules';

const emptyOnFailure = <T,>(read: Promise<T[]>): Promise<T[]> => read.catch(() => []);

/** The panel's three reads; nothing is read while the panel is closed. */
export function useTaskQueries(store: TaskStore | null, open: boolean, user: { id: string; email?: string | null }, pageTourId: string | undefined) {
  const enabled = open && !!store;
  const tasks = useQuery({
    queryKey: ['tasks', user.id],
    // A to-do is personal: only the user's own are listed, whatever else the local store holds.
    queryFn: async () => ownTasks(await store!.listTasks(user.id), user.id),
    enabled,
    staleTime: 30_000,
  });
  const tours = useQuery({
    queryKey: ['tasksPanelTours', user.id, user.email ?? null],
    queryFn: async () => {
      const [artists, memberships, tourMemberships, allTours] = await Promise.all([
        emptyOnFailure(store!.listArtists()),
        emptyOnFailure(store!.artistMembershipsOf(user.id)),
        emptyOnFailure(store!.tourMembershipsOf(user.id)),
        emptyOnFailure(store!.listTours()),
      ]);
      return toursOffered(user.email, artists, memberships, tourMemberships, allTours);
    },
    enabled,
    staleTime: 60_000,
  });
  const pageTour = pageTourId ? tours.data?.find((tour) => tour.id === pageTourId) : undefined;
  const templateArtistId = pageTour?.artist_id ?? undefined;
  const templates = useQuery({
    queryKey: ['contextTemplates', templateArtistId],
    queryFn: () => store!.activeTemplates(templateArtistId!),
    enabled: enabled && !!templateArtistId,
    staleTime: 60_000,
  });
  return { tasks, tours, pageTour, templates };
}
