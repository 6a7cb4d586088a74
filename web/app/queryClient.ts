import { QueryClient } from '@tanstack/react-query';

export const QUERY_CACHE_LIFE_MS = 86_400_000;

/**
 * The application's one query client. Offline-first with a 24-hour cache life, so revisited pages answer
 * from memory (also offline); one retry; no refetch on focus. Pages may override per query.
 */
export function createAppQueryClient(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: {
        refetchOnWindowFocus: false,
        retry: 1,
        networkMode: 'offlineFirst',
        gcTime: QUERY_CACHE_LIFE_MS,
      },
    },
  });
}
