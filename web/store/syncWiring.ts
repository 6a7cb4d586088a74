// Hands the full synchronisation to the parts that start it without importing it: the `forceFullSync` slot of
// the entity interface, the engine's hooks (progress, permission data, the debug object, file uploads, image precache) and sign-in.
import { configureAuth } from '../backend/auth';
import { Core } from '../documents/integrations/core';
import { configureFileServices } from './files/filesContext';
import { fileUploadQueue } from './files/fileUploadQueue';
import { precacheImages } from './files/imageCache';
import { clearHydrationState } from './hydration';
import { configureSyncEngine } from './sync/engine';
import { registerFullSync } from './sync/fullSync';
import { onInitialSyncProgress } from './sync/initialSyncProgress';
import { syncPermissionData } from './sync/permissionData';
import { markInitialSyncComplete } from './sync/pull';
import { isSyncInProgress, syncAllUserData, waitForSync } from './sync/userDataSync';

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
