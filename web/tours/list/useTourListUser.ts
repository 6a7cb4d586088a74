import { useQuery } from '@tanstack/react-query';
import { useEffect } from 'react';
import type { TourListServices, TourListUser } from './tourListServices';

/** The signed-in user; a visitor without one (or a failed read) goes to Landing. */
export function useTourListUser(services: TourListServices, page: string): TourListUser | null {
  const query = useQuery({ queryKey: ['currentUser'], queryFn: () => services.me(), retry: 1 });
  useEffect(() => {
    if (!query.isError) return;
    console.warn(`[${page}] Auth error:`, query.error);
    if (navigator.onLine) services.goToLanding();
  }, [query.isError, query.error, services, page]);
  return query.data ?? null;
}
