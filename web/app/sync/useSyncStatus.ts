import { useEffect, useState } from 'react';
import { deviceReportsOnline } from '../../backend/forceOffline';
import { getSyncStatus, processQueue, subscribeSyncStatus, type SyncStatus } from '../../store/sync/engine';

export interface SyncStatusView extends SyncStatus {
  /** The platform's online flag, following its "online" and "offline" events. */
  isOnline: boolean;
}

/**
 * The engine's status plus the platform's online flag, for the component's life. Coming back online also
 * starts a drain, so a page showing the status never waits for the next timer to see its edits go out.
 */
export function useSyncStatus(): SyncStatusView {
  const [status, setStatus] = useState<SyncStatus>(getSyncStatus);
  const [isOnline, setIsOnline] = useState(deviceReportsOnline);

  useEffect(() => subscribeSyncStatus(setStatus), []);

  useEffect(() => {
    const onOnline = () => {
      setIsOnline(true);
      void processQueue();
    };
    const onOffline = () => setIsOnline(false);
    window.addEventListener('online', onOnline);
    window.addEventListener('offline', onOffline);
    return () => {
      window.removeEventListener('online', onOnline);
      window.removeEventListener('offline', onOffline);
    };
  }, []);

  return { ...status, isOnline };
}
