// An artist's day types with its overrides merged in; no artist answers the defaults.
import { useQuery } from '@tanstack/react-query';
import { useMemo } from 'react';
import { mergeDayTypeOverrides, type MergedDayTypes, type StoredOverride } from './dayTypeOverrides';
import { useDaySheetServices } from './daySheetServices';

export const dayTypeOverridesKey = (artistId: string | null | undefined) => ['dayTypeOverrides', artistId ?? null] as const;

export function useDayTypeConfig(artistId: string | null | undefined): { config: MergedDayTypes; rows: StoredOverride[]; isLoading: boolean } {
  const services = useDaySheetServices();
  const query = useQuery({
    queryKey: dayTypeOverridesKey(artistId),
    queryFn: () => services!.overrides.filter({ artist_id: artistId }),
    enabled: !!artistId && !!services,
    staleTime: 5_000,
    networkMode: 'offlineFirst',
  });
  const rows = useMemo(() => (artistId ? (query.data ?? []) : []), [artistId, query.data]);
  const config = useMemo(() => mergeDayTypeOverrides(rows), [rows]);
  return { config, rows, isLoading: !!artistId && query.isLoading };
}
