// The synchronisation engine's public surface. Importing it hooks the engine into the queue (a recount after
// every enqueue, a drain when online) and puts the debug object `__syncEngine` on the window.
import { inBackground } from '../background';
import { syncHooks, type InitialSyncProgress } from './engineContext';
import { runFullSync } from './fullSync';
import { maintenanceOperations } from './maintenance';
import { processQueue } from './processQueue';
import { hasCompletedInitialSync, hydrateTable, pullSync } from './pull';
import { onQueueChanged, setQueueDrainer } from './queue';
import { refreshSyncStatus, getSyncStatus } from './syncStatus';

export { configureSyncEngine, type InitialSyncProgress, type SyncEngineHooks } from './engineContext';
export {
  resolveConflict,
  getConflictRecords,
  discardConflict,
  settleSpuriousConflict,
  type ConflictChoice,
  type ConflictRecord,
} from './conflicts';
export { recordsSemanticallyEqual, normaliseFieldValue, canonicalText, isComparedField } from './semanticEquality';
export { cleanRecordForServer, NUMERIC_FIELDS_BY_TABLE } from './cleanRecord';
export { getSyncStatus, refreshSyncStatus, subscribeSyncStatus, type SyncStatus, type SyncStatusListener } from './syncStatus';
export { processQueue, isDraining, MAX_ATTEMPTS } from './processQueue';
export * from './maintenance';
export { startBackgroundSync, OFFLINE_DATA_REFRESHED_EVENT } from './triggers';
export { serializeWrite } from './serializeWrite';
export { enqueueSyncOperation } from './queue';
export type { DrainSummary } from './drainSummary';

const EMPTY_PROGRESS: InitialSyncProgress = { total: 0, completed: 0, current: '', inProgress: false };

export function onInitialSyncProgress(listener: (progress: InitialSyncProgress) => void): () => void {
  const subscribe = syncHooks().onInitialSyncProgress;
  if (subscribe) return subscribe(listener);
  listener({ ...EMPTY_PROGRESS });
  return () => undefined;
}

async function syncPermissionData(): Promise<{ success: string[]; failed: string[] }> {
  const run = syncHooks().syncPermissionData;
  if (run) return run();
  console.warn('[SyncEngine] Permission data sync is not available in this build');
  return { success: [], failed: [] };
}

/** Whether a full synchronisation is running. */
export function isSyncInProgress(): boolean {
  return syncHooks().isSyncInProgress();
}

/** Waits for a running full synchronisation, at most `timeoutMs` (5000 by default); never throws. */
export function waitForSync(timeoutMs = 5000): Promise<void> {
  return syncHooks().waitForSync(timeoutMs);
}

/** The debug object's operations (also what the synchronisation screens call). */
export const syncEngineDebug = {
  getSyncStatus,
  ...maintenanceOperations,
  processQueue,
  pullSync,
  hydrateTable,
  syncAllUserData: (userId: string) => runFullSync(userId),
  hasCompletedInitialSync,
  onInitialSyncProgress,
  syncPermissionData,
  isSyncInProgress,
  waitForSync,
};

declare global {
  interface Window {
    __syncEngine?: typeof syncEngineDebug;
  }
}

onQueueChanged(() => {
  inBackground(async () => {
    await refreshSyncStatus();
  });
});
setQueueDrainer(processQueue);
if (typeof window !== 'undefined') window.__syncEngine = syncEngineDebug;
