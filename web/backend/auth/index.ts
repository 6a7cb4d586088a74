// Sign-in and session: the `auth` key of `appClient` and what the store and start-up wire into it.
import { configureAuth } from './dependencies';
import { offlineDbAuthStore } from './offlineDbStore';
import { restoreSessionFromTokens } from './backendSession';
import { unregisterCurrentDeviceToken } from '../push/pushNotifications';

// Sign-in keeps its offline data in the front end's local database; the remaining dependencies
// (full synchronisation, push token, navigation) are handed in by the store and start-up.
configureAuth({ localStore: offlineDbAuthStore, unregisterPushToken: unregisterCurrentDeviceToken });

export { auth, type Auth, type CurrentUser, type SignInAnswer, OFFLINE_SIGN_IN_FAILED, NOT_AUTHENTICATED } from './auth';
export { configureAuth, type AuthDependencies } from './dependencies';
export { createMemoryAuthStore, type AuthLocalStore, type Row } from './localStore';
export { offlineDbAuthStore } from './offlineDbStore';
export { claimLocalDataFor, localDataOwner, LOCAL_DATA_OWNER_KEY } from './localDataOwner';
export { hashPassword } from './passwordHash';
export { storeOfflineCredentials, validateOfflineCredentials } from './offlineCredentials';
export { cacheSessionForOffline, getCachedSession, readCachedSessionTokens, AUTH_BACKUP_KEY } from './sessionCache';

/**
 * Re-establishes a backend session from the tokens kept beside the cached session (after an offline
 * period, when the client's own session is gone). Answers whether a session was established.
 */
export async function restoreSessionFromCachedTokens(): Promise<boolean> {
  return (await restoreSessionFromTokens()) === 'restored';
}
