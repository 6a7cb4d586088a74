import { useQuery } from '@tanstack/react-query';
import { auth } from '../wiring/auth';
import { resolveModuleAccessBatch } from '../wiring/permissions';
import { MODULE_KEYS, countAllowedModules, moduleBackUrl, type BackTour } from './moduleBack';

/**
 * The address of a module page's back button for `tour` (see moduleBack.ts). Until the user's module
 * count is known, and whenever it cannot be read, it is the tour's dashboard.
 */
export function useModuleBackUrl({ tour }: { tour: BackTour | null | undefined }): string | undefined {
  const { data: user } = useQuery({
    queryKey: ['authMeForBack'],
    queryFn: () => auth.me().catch(() => null),
    staleTime: 600_000,
    gcTime: 1_800_000,
    networkMode: 'offlineFirst',
  });
  const userId = user?.id;
  const artistName = tour?.artist_name ?? undefined;
  const tourId = tour?.id ?? undefined;

  const { data: allowedCount } = useQuery({
    queryKey: ['moduleAccessCountForBack', userId, artistName, tourId],
    queryFn: async () => countAllowedModules(await resolveModuleAccessBatch(userId!, artistName!, tourId!, MODULE_KEYS)),
    enabled: Boolean(userId && artistName && tourId),
    staleTime: 300_000,
    gcTime: 1_800_000,
    networkMode: 'offlineFirst',
    retry: false,
  });

  return moduleBackUrl(tour, allowedCount);
}
