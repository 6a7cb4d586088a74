import { useEffect, useState } from 'react';
import { onInitialSyncProgress, type InitialSyncProgress } from '../../store/sync/engine';

const IDLE: InitialSyncProgress = { total: 0, completed: 0, current: '', inProgress: false };

/** The full synchronisation's progress, followed for the component's life. */
export function useInitialSyncProgress(): InitialSyncProgress {
  const [progress, setProgress] = useState<InitialSyncProgress>(IDLE);
  useEffect(() => onInitialSyncProgress(setProgress), []);
  return progress;
}
