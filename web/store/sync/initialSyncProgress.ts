// Progress of the full synchronisation, for the first-sync screen and the sync pill: a small object pushed to
// listeners as a copy after every change.
import type { InitialSyncProgress } from './engineContext';

type Listener = (progress: InitialSyncProgress) => void;

const IDLE: InitialSyncProgress = { total: 0, completed: 0, current: '', inProgress: false };

let progress: InitialSyncProgress = { ...IDLE };
const listeners = new Set<Listener>();

/** The listener is called at once with the current progress and after every change; answers the unsubscribe. */
export function onInitialSyncProgress(listener: Listener): () => void {
  listeners.add(listener);
  listener({ ...progress });
  return () => {
    listeners.delete(listener);
  };
}

export function currentInitialSyncProgress(): InitialSyncProgress {
  return { ...progress };
}

export function updateInitialSyncProgress(changes: Partial<InitialSyncProgress>): void {
  progress = { ...progress, ...changes };
  for (const listener of [...listeners]) {
    try {
      listener({ ...progress });
    } catch (error) {
      console.warn('[SyncEngine] Progress listener failed:', error instanceof Error ? error.message : String(error));
    }
  }
}

/** One step of the synchronisation done. */
export function completeInitialSyncStep(): void {
  updateInitialSyncProgress({ completed: progress.completed + 1 });
}

/** Some more records saved by the running synchronisation. */
export function addInitialSyncRecords(count: number): void {
  if (count > 0) updateInitialSyncProgress({ records: (progress.records ?? 0) + count });
}

/** Test support. */
export function resetInitialSyncProgressForTests(): void {
  progress = { ...IDLE };
  listeners.clear();
}
