// The records this device could not send, read again whenever the synchronisation's counts change.
import { useCallback, useEffect, useState } from 'react';
import { errorText } from '../../store/adapters/contract';
import { getRefusedRecords, onUnsentCountsChange, type RefusedRecord } from '../../store/sync/refusals';

export function useRefusedRecords(): { refusals: RefusedRecord[]; reload: () => Promise<void> } {
  const [refusals, setRefusals] = useState<RefusedRecord[]>([]);
  const reload = useCallback(async () => {
    try {
      setRefusals(await getRefusedRecords());
    } catch (error) {
      console.error('[SyncQueue] Could not read the records that were not sent:', errorText(error));
    }
  }, []);
  useEffect(() => onUnsentCountsChange(() => void reload()), [reload]);
  return { refusals, reload };
}
