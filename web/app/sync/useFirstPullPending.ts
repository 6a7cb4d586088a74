import { useCallback, useSyncExternalStore } from 'react';
import { firstPullsOutcome, onFirstPullChange } from '../../store/firstPulls';
import { retryFailedFirstPulls } from '../../store/hydration';

/** The part of a list's query the read's state is taken from. */
export interface ListQuery {
  isPending: boolean;
  isError: boolean;
  refetch: () => Promise<unknown>;
}

/** How far a list's read has come. */
export type RecordsReadState = 'loading' | 'failed' | 'ready';

/**
 * How far a list read from `tables` has come: 'loading' while its query has no answer yet or this device is still
 * pulling one of the tables for the first time (an empty answer then is not yet the truth), 'failed' when the
 * query or such a first pull failed (an empty list then is not known to be empty), else 'ready'. `retry` reads
 * the list again, pulling the failed tables anew.
 */
export function useRecordsRead(query: ListQuery, ...tables: string[]): { state: RecordsReadState; retry: () => void } {
  const outcome = useSyncExternalStore(onFirstPullChange, () => firstPullsOutcome(tables));
  const state: RecordsReadState = query.isPending || outcome === 'pulling' ? 'loading' : query.isError || outcome === 'failed' ? 'failed' : 'ready';
  const { refetch } = query;
  const key = tables.join(',');
  const retry = useCallback(() => {
    retryFailedFirstPulls(key.split(','));
    void refetch();
  }, [key, refetch]);
  return { state, retry };
}
