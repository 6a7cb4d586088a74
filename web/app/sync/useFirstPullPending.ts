import { useSyncExternalStore } from 'react';
import { isFirstPullPending, onFirstPullChange } from '../../store/firstPulls';

/**
 * Whether a list read from `tables` is still loading: its query has no answer yet, or this device is still
 * pulling one of the tables for the first time (an empty answer then is not yet the truth).
 */
export function useRecordsLoading(queryPending: boolean, ...tables: string[]): boolean {
  const pulling = useSyncExternalStore(onFirstPullChange, () => isFirstPullPending(tables));
  return queryPending || pulling;
}
