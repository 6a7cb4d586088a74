// Hands the full synchronisation to the parts that start it without importing it: the `forceFullSync` slot of
// the entity interface, the engine's hooks (progress, permission data, the debug object, file uploads, image precache) and sign-in.
import { configureAuth } from '../../backend/auth';
import { Core } from '../../backend/integrations/core';
import { configureFileServices } from '../../store/files/filesContext';
import { fileUploadQueue } from '../../store/files/fileUploadQueue';
import { precacheImages } from '../../store/files/imageCache';
import { clearHydrationState } from '../../store/hydration';
import { configureSyncEngine } from '../../store/sync/engine';
import { registerFullSync } from '../../store/sync/fullSync';
import { onInitialSyncProgress } from '../../store/sync/initialSyncProgress';
import { syncPermissionData } from '../../store/sync/permissionData';
import { markInitialSyncComplete } from '../../store/sync/pull';
import { isSyncInProgress, syncAllUserData, waitForSync } from '../../store/sync/userDataSync';

export function wireFullSync(): void {
  registerFullSync(syncAllUserData);
  configureSyncEngine({ onInitialSyncProgress, syncPermissionData, isSyncInProgress, waitForSync });
  configureSyncEngine({ processFileUploadQueue: fileUploadQueue.processQueue, precacheImages });
  configureFileServices({ uploadFile: Core.UploadFile });
  configureAuth({
    startFullSync: syncAllUserData,
    markInitialSyncComplete: () => {
      markInitialSyncComplete().catch((error: unknown) =>
        console.warn('[SyncEngine] Could not mark the initial sync:', error instanceof Error ? error.message : String(error)),
      );
    },
    onLocalTablesCleared: clearHydrationState,
  });
}
