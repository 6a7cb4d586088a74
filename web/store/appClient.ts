// The one client object every page imports. Importing it wires the store to the backend client (table port,
// reachability, session) and hands sign-in the store's hooks, once.
import { auth, configureAuth, restoreSessionFromCachedTokens } from '../backend/auth';
import { ensureValidSession, functions, supabase } from '../backend/client';
import { applyForcedOfflineAtStart, deviceReportsOnline } from '../backend/forceOffline';
import { canReachNetwork } from '../backend/reachability';
import { configureStoreBackend } from './backendPorts';
import { clearHydrationState, entities, forceFullSync } from './entities';
import { dbReady, verifyOfflineCredentialsTable } from './offlineDb';
import { createSupabaseRemote } from './remoteSupabase';
import { configureSyncEngine, onInitialSyncProgress, startBackgroundSync } from './sync/engine';
import { runFullSync } from './sync/fullSync';
import { markInitialSyncComplete } from './sync/pull';

applyForcedOfflineAtStart();

configureStoreBackend({
  remote: createSupabaseRemote(supabase),
  canReachNetwork,
  ensureValidSession,
  isOnline: deviceReportsOnline,
});

configureAuth({
  startFullSync: runFullSync,
  markInitialSyncComplete: () => {
    markInitialSyncComplete().catch((error: unknown) => console.warn('[SyncEngine] Could not mark the initial sync:', error));
  },
  onLocalTablesCleared: clearHydrationState,
});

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
  forceFullSync,
};

export type AppClient = typeof appClient;

// For pages: the reachability test, the backend client and the first synchronisation's progress.
export { canReachNetwork, onInitialSyncProgress, supabase };
export default appClient;
