// The one client object every page imports. Importing it wires the store to the backend client (table port,
// reachability, session, file storage) and hands sign-in the store's hooks, once.
import { auth, restoreSessionFromCachedTokens } from '../../backend/auth';
import { ensureValidSession, functions, supabase } from '../../backend/client';
import { applyForcedOfflineAtStart, deviceReportsOnline } from '../../backend/forceOffline';
import { pushBackendOver } from '../../backend/push/pushBackend';
import { configurePush } from '../../backend/push/pushNotifications';
import { canReachNetwork } from '../../backend/reachability';
import { integrations } from '../../backend/integrations/core';
import { storageBucket } from '../../backend/integrations/services';
import { configureStoreBackend } from '../../store/backendPorts';
import { entities, forceFullSync } from '../../store/entities';
import { fileUploadQueue } from '../../store/files/fileUploadQueue';
import { dbReady, verifyOfflineCredentialsTable } from '../../store/offlineDb';
import { createSupabaseRemote } from '../../store/remoteSupabase';
import { configureSyncEngine, isSyncInProgress, onInitialSyncProgress, startBackgroundSync, waitForSync } from '../../store/sync/engine';
import { wireFullSync } from './syncWiring';

applyForcedOfflineAtStart();

configureStoreBackend({
  remote: createSupabaseRemote(supabase),
  canReachNetwork,
  ensureValidSession,
  isOnline: deviceReportsOnline,
  bucket: storageBucket,
});

configurePush({ backend: pushBackendOver(supabase, entities.User) });

wireFullSync();
configureSyncEngine({ restoreCachedSession: restoreSessionFromCachedTokens });
void startBackgroundSync(30000);

void dbReady.then(async () => {
  if (await verifyOfflineCredentialsTable()) console.info('[Auth] Offline credentials system ready');
  else console.warn('[Auth] Offline credentials system may not be available');
});

export const appClient = {
  entities,
  auth,
  functions,
  integrations,
  forceFullSync,
  fileUploadQueue,
};

export type AppClient = typeof appClient;

// For pages: the reachability test, the backend client and the full synchronisation's state.
export { canReachNetwork, isSyncInProgress, onInitialSyncProgress, supabase, waitForSync };
export default appClient;
