// Sign-in and session: online through the backend, offline against the stored password hash, and the
// answer to "who is the current user?" from the cached session, the backup or the backend.
import { lastFullSyncKey } from '../../store/sync/fullSync';
import {
  isAuthRetryableFetchError,
  type AuthChangeEvent,
  type Session,
  type Subscription,
  type User,
} from '@supabase/supabase-js';
import { settings } from '../../foundation/settings';
import { backendFetch, supabase } from '../client';
import { deviceReportsOnline } from '../forceOffline';
import { canReachBackendNetwork, canReachNetwork } from '../reachability';
import { setBackendSessionLost } from '../sessionLost';
import { checkBackendSession, noteBackendSession } from './backendSession';
import { authDependencies } from './dependencies';
import { heldRecoveryAccount, returnAddressOfNewFlow, takeHeldRecoveryLink } from './flowState';
import { claimLocalDataFor, clearAccountTables, countUnsentEdits, localDataOwner, parkUnsentWork, releaseLocalData } from './localDataOwner';
import { PROFILES, type Row } from './localStore';
import { storeOfflineCredentials, validateOfflineCredentials } from './offlineCredentials';
import {
  cacheSessionForOffline,
  clearCachedSession,
  getCachedSession,
  readBackup,
  removeBackup,
  updateCachedProfile,
  writeBackup,
  type CachedUser,
} from './sessionCache';
import { raceTimeout } from './timeout';

export const SIGN_IN_TIMEOUT_MS = 10000;
export const AUTH_CHECK_TIMEOUT_MS = 5000;
export const SIGN_OUT_TIMEOUT_MS = 2000;
export const FULL_SYNC_MIN_INTERVAL_MS = 300000;

export const OFFLINE_SIGN_IN_FAILED =
  'Invalid email or password. If this is your first time using the app offline, you need to log in online at least once first.';
export const LOCAL_STORE_NOT_READY = 'This device could not prepare its offline data for your account. Please try again.';
export const NOT_AUTHENTICATED = 'Not authenticated';

/** Profile fields that only administrators change; a user's own profile edit never carries them. */
const PRIVILEGED_PROFILE_FIELDS = [
  'id',
  'email',
  'role',
  'status',
  'accessible_tour_ids',
  'editable_tour_ids',
  'assigned_artist_names',
  'created_at',
] as const;

export interface OfflineUser extends CachedUser {
  app_metadata: Record<string, unknown>;
  aud: 'authenticated';
  role: 'authenticated';
  _offlineSession: true;
  _hasOfflineData: boolean;
}

export interface OfflineSession {
  user: OfflineUser;
  _offlineSession: true;
}

export type SignInAnswer =
  | { data: { user: User | OfflineUser; session: Session | OfflineSession }; error: null }
  | { data: { user: User | null; session: Session | null }; error: { message: string } };

/** The current user: the backend user with its profile fields laid over it. */
export type CurrentUser = Record<string, unknown> & {
  id: string;
  email?: string;
  user_metadata?: Record<string, unknown>;
};

// ---------------------------------------------------------------------------------------------
// Web storage flags (local storage may be blocked; every access is guarded)

function localStorageSet(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // ignored
  }
}

function localStorageGet(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function localStorageRemove(key: string): void {
  try {
    window.localStorage.removeItem(key);
  } catch {
    // ignored
  }
}

function sessionStorageRemove(...keys: string[]): void {
  for (const key of keys) {
    try {
      window.sessionStorage.removeItem(key);
    } catch {
      // ignored
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Profiles

function buildCurrentUser(user: CachedUser | User, profile: Row | null): CurrentUser {
  return { ...user, ...(profile ?? {}), id: user.id } as CurrentUser;
}

async function readLocalProfile(userId: string): Promise<Row | null> {
  const store = authDependencies().localStore;
  if (!store) return null;
  await store.ready();
  if (!store.hasTable(PROFILES)) return null;
  return store.get(PROFILES, userId);
}

async function writeLocalProfile(profile: Row | null): Promise<void> {
  if (!profile?.id) return;
  try {
    const store = authDependencies().localStore;
    if (!store) return;
    await store.ready();
    if (!store.hasTable(PROFILES)) return;
    await store.put(PROFILES, { ...profile, _pendingSync: false, _lastSyncedUpdatedAt: profile.updated_at ?? null });
  } catch (error) {
    console.warn('[Auth] Could not store the profile locally:', error);
  }
}

async function fetchProfile(userId: string): Promise<Row | null> {
  try {
    const { data, error } = await supabase.from(PROFILES).select('*').eq('id', userId).single();
    if (error) {
      console.warn('[Auth] Profile read failed:', error.message);
      return null;
    }
    return (data as Row) ?? null;
  } catch (error) {
    console.warn('[Auth] Profile read failed:', error);
    return null;
  }
}

async function readLocalSession(): Promise<Session | null> {
  try {
    return (await supabase.auth.getSession()).data.session;
  } catch {
    return null;
  }
}

function startFullSync(userId: string, onSuccess?: () => void): void {
  const { startFullSync: run, markInitialSyncComplete } = authDependencies();
  void run(userId)
    .then((ok) => {
      if (!ok) return;
      onSuccess?.();
      markInitialSyncComplete();
      console.log('[Auth] Full offline sync completed');
    })
    .catch((error) => console.error('[Auth] Full offline sync failed:', error));
}

// ---------------------------------------------------------------------------------------------
// Sign-in

async function signInOffline(email: string, password: string): Promise<SignInAnswer> {
  const credentials = await validateOfflineCredentials(email, password);
  if (!credentials) return { data: { user: null, session: null }, error: { message: OFFLINE_SIGN_IN_FAILED } };

  if (!(await claimLocalDataFor(credentials.userId))) {
    return { data: { user: null, session: null }, error: { message: LOCAL_STORE_NOT_READY } };
  }

  let profile: Row | null = null;
  let hasOfflineData = false;
  try {
    profile = await readLocalProfile(credentials.userId);
  } catch (error) {
    console.warn('[Auth] Could not read the cached profile:', error);
  }
  try {
    const store = authDependencies().localStore;
    if (store) {
      const artists = store.hasTable('artists') ? await store.count('artists') : 0;
      const tours = store.hasTable('tours') ? await store.count('tours') : 0;
      hasOfflineData = artists > 0 || tours > 0;
    }
  } catch (error) {
    console.warn('[Auth] Could not count offline records:', error);
  }

  localStorageRemove('explicit_logout');
  const user: OfflineUser = {
    id: credentials.userId,
    email: credentials.email,
    user_metadata: (profile?.user_metadata as Record<string, unknown> | undefined) ?? {},
    app_metadata: {},
    aud: 'authenticated',
    role: 'authenticated',
    _offlineSession: true,
    _hasOfflineData: hasOfflineData,
  };
  await cacheSessionForOffline(user, profile, null);

  if (!hasOfflineData) {
    console.warn('[Auth] Signed in offline, but no artists or tours are stored on this device');
    console.warn('[Auth] Pages will show empty data until the device reconnects and syncs');
  }
  return { data: { user, session: { user, _offlineSession: true } }, error: null };
}

async function afterOnlineSignIn(email: string, password: string, user: User, session: Session): Promise<boolean> {
  localStorageRemove('explicit_logout');
  sessionStorageRemove('user_cache', 'last_message_check', 'unread_count');
  if (!(await claimLocalDataFor(user.id))) return false;
  window.dispatchEvent(new CustomEvent('userLoggedIn', { detail: { user } }));
  await storeOfflineCredentials(email, password, user.id);
  const profile = await fetchProfile(user.id);
  await writeLocalProfile(profile);
  await cacheSessionForOffline(user, profile, session);
  noteBackendSession(true);
  startFullSync(user.id);
  return true;
}

async function signIn(email: string, password: string): Promise<SignInAnswer> {
  // Signing in is how a user without a backend session gets one: only the network decides here.
  const reachable = canReachBackendNetwork();
  console.log('[Auth] signIn called, navigator.onLine:', deviceReportsOnline(), 'canReachNetwork:', reachable);
  if (!reachable) {
    console.log('[Auth] Not reachable, trying offline login directly...');
    return signInOffline(email, password);
  }

  let answer: Awaited<ReturnType<typeof supabase.auth.signInWithPassword>>;
  try {
    answer = await raceTimeout(supabase.auth.signInWithPassword({ email, password }), SIGN_IN_TIMEOUT_MS, 'Login request timed out');
  } catch {
    console.log('[Auth] Network request failed, trying offline login...');
    return signInOffline(email, password);
  }
  // The client reports a failed request as an error answer rather than throwing; that is a network
  // failure too, never a refused password.
  if (answer.error && isAuthRetryableFetchError(answer.error)) {
    console.log('[Auth] Network request failed, trying offline login...');
    return signInOffline(email, password);
  }

  const { user, session } = answer.data;
  if (user && session && !answer.error) {
    setBackendSessionLost(false);
    if (!(await afterOnlineSignIn(email, password, user, session))) {
      await signOutOfBackend();
      return { data: { user: null, session: null }, error: { message: LOCAL_STORE_NOT_READY } };
    }
  }
  return answer as SignInAnswer;
}

// ---------------------------------------------------------------------------------------------
// Current user

/** Counts sign-outs, so that a background refresh started before one never caches the session again. */
let signOutCount = 0;
/** Counts the user's own profile saves, so that a background refresh that read the profile before one never
 *  writes that older copy over the saved one. */
let profileSaveCount = 0;

async function refreshAuthInBackground(userId: string): Promise<void> {
  const signOutsAtStart = signOutCount;
  const profileSavesAtStart = profileSaveCount;
  const overtaken = () => signOutCount !== signOutsAtStart || profileSaveCount !== profileSavesAtStart;
  try {
    const { data, error } = await raceTimeout(supabase.auth.getUser(), AUTH_CHECK_TIMEOUT_MS, 'bg auth timeout');
    const user = data?.user;
    if (error || !user || user.id !== userId) return;
    const profile = await fetchProfile(user.id);
    if (overtaken()) return;
    await writeLocalProfile(profile);
    const session = await readLocalSession();
    if (overtaken()) return;
    await cacheSessionForOffline(user, profile, session);
    writeBackup(user, profile);
  } catch {
    // Background work: the cached answer already served the caller.
  }
}

function fullSyncIsDue(userId: string): boolean {
  const last = Number(localStorageGet(lastFullSyncKey(userId)));
  return !Number.isFinite(last) || last <= 0 || Date.now() - last > FULL_SYNC_MIN_INTERVAL_MS;
}

async function liveCurrentUser(): Promise<CurrentUser> {
  const { data, error } = await raceTimeout(supabase.auth.getUser(), AUTH_CHECK_TIMEOUT_MS, 'Auth timeout');
  const user = data?.user;
  if (error || !user) throw error ?? new Error(NOT_AUTHENTICATED);
  if (!(await claimLocalDataFor(user.id))) throw new Error(LOCAL_STORE_NOT_READY);
  const profile = await fetchProfile(user.id);
  const current = buildCurrentUser(user, profile);
  await writeLocalProfile(profile);
  await cacheSessionForOffline(user, profile, await readLocalSession());
  noteBackendSession(true);
  if (fullSyncIsDue(user.id)) {
    startFullSync(user.id, () => localStorageSet(lastFullSyncKey(user.id), String(Date.now())));
  }
  return current;
}

async function me(): Promise<CurrentUser> {
  const cached = await getCachedSession();
  const backup = readBackup();
  let user: CachedUser | User | null;
  let profile: Row | null = null;
  if (cached?.user?.id) {
    user = cached.user;
    profile = cached.profile;
  } else if (backup) {
    user = backup.user;
    profile = backup.profile;
  } else {
    user = (await readLocalSession())?.user ?? null;
  }

  if (user) {
    // Offline the cached user is answered as it is. Online it is only signed in while a backend
    // session can be had; otherwise the user signs in again, and the unsent edits and offline
    // credentials stay for that same account.
    if (canReachNetwork() && (await checkBackendSession()) === false && canReachNetwork()) {
      throw new Error(NOT_AUTHENTICATED);
    }
    if (!profile) {
      try {
        profile = await readLocalProfile(user.id);
      } catch {
        profile = null;
      }
    }
    if (canReachNetwork()) void refreshAuthInBackground(user.id);
    return buildCurrentUser(user, profile);
  }

  if (canReachNetwork()) {
    try {
      return await liveCurrentUser();
    } catch (error) {
      console.warn('[Auth] Live auth check failed with no cache to fall back to:', error);
    }
  }
  throw new Error(NOT_AUTHENTICATED);
}

async function getCurrentUser(): Promise<{ data: CurrentUser; error: null } | { data: null; error: unknown }> {
  try {
    return { data: await me(), error: null };
  } catch (error) {
    return { data: null, error };
  }
}

async function isAuthenticated(): Promise<boolean> {
  if (localStorageGet('explicit_logout') === 'true') {
    console.log('[Auth] explicit_logout flag is set');
    return false;
  }
  try {
    await me();
    return true;
  } catch {
    return false;
  }
}

async function updateMe(changes: Row): Promise<Row> {
  const { data } = await supabase.auth.getUser();
  const user = data?.user;
  if (!user) throw new Error(NOT_AUTHENTICATED);
  const allowed: Row = { ...changes };
  const refused = PRIVILEGED_PROFILE_FIELDS.filter((field) => field in allowed);
  for (const field of refused) delete allowed[field];
  if (refused.length > 0) console.warn('[Auth] updateMe ignores fields only administrators change:', refused.join(', '));
  const { data: row, error } = await supabase
    .from(PROFILES)
    .upsert({ ...allowed, id: user.id, email: user.email }, { onConflict: 'id' })
    .select()
    .single();
  if (error) throw error;
  profileSaveCount += 1;
  await writeLocalProfile(row as Row);
  await updateCachedProfile(row as Row);
  return row as Row;
}

// ---------------------------------------------------------------------------------------------
// Sign-out

async function clearAuthState(): Promise<void> {
  signOutCount += 1;
  noteBackendSession(false);
  await clearCachedSession();
  removeBackup();
  sessionStorageRemove('user_cache', 'admin_status_cache', 'coldStartHandled');
  localStorageSet('explicit_logout', 'true');
  localStorageRemove('lastRoute');
}

function landingAddress(): string {
  return window.location.hash.startsWith('#/') ? '/#/landing' : '/landing';
}

async function signOutOfBackend(): Promise<void> {
  try {
    await raceTimeout(supabase.auth.signOut({ scope: 'local' }), SIGN_OUT_TIMEOUT_MS, 'signOut timed out');
  } catch (error) {
    console.warn('[Auth] Supabase signOut skipped:', error);
  }
}

async function signedInUserId(): Promise<string | null> {
  return (await getCachedSession())?.user?.id ?? readBackup()?.user?.id ?? (await readLocalSession())?.user?.id ?? null;
}

/**
 * Sign-out at the user's request. Offline credentials stay, so the user can sign in again offline.
 * Nothing unsent is discarded: online the unsent work is set aside for the same account, offline it
 * simply stays queued with the records.
 */
async function logout(): Promise<void> {
  const reachable = canReachNetwork();
  console.log('[Auth] logout called, canReach:', reachable);
  const userId = localDataOwner() ?? (await signedInUserId());
  await clearAuthState();

  const store = authDependencies().localStore;
  if (store) {
    try {
      await store.ready();
      if (reachable) {
        if (userId) await parkUnsentWork(store, userId);
        await clearAccountTables(store);
        releaseLocalData();
        console.log('[Auth] Cleared all tables (online logout)');
      } else {
        const unsent = await countUnsentEdits(store);
        console.log('[Auth] Offline logout - preserving data for next offline login', unsent > 0 ? `(${unsent} unsent change(s) kept)` : '');
      }
    } catch (error) {
      console.warn('[Auth] Clearing the local store at logout failed:', error);
    }
  }

  if (reachable) {
    try {
      await authDependencies().unregisterPushToken();
    } catch {
      // ignored
    }
  }
  await signOutOfBackend();
  authDependencies().loadPage(landingAddress());
}

// ---------------------------------------------------------------------------------------------
// Account operations passed through to the backend

/**
 * The full name travels with the sign-up as account metadata: the backend copies it into the new profile.
 * A profile update right after sign-up cannot do that, as there is no session until the e-mail is confirmed.
 */
function signUp(email: string, password: string, fullName?: string) {
  const name = fullName?.trim();
  return supabase.auth.signUp({
    email,
    password,
    options: { emailRedirectTo: returnAddressOfNewFlow(settings.productSiteUrl + '/confirm'), ...(name ? { data: { full_name: name } } : {}) },
  });
}

function resetPassword(email: string) {
  return supabase.auth.resetPasswordForEmail(email, { redirectTo: returnAddressOfNewFlow(settings.productSiteUrl + '/reset-password') });
}

function updatePassword(password: string) {
  return supabase.auth.updateUser({ password });
}

const RESET_LINK_UNUSABLE = 'Invalid or expired reset link. Please request a new password reset.';

async function authErrorText(reply: Response): Promise<string> {
  const body = (await reply.json().catch(() => null)) as { msg?: unknown; message?: unknown; error_description?: unknown } | null;
  const text = body?.msg ?? body?.message ?? body?.error_description;
  return typeof text === 'string' && text ? text : RESET_LINK_UNUSABLE;
}

/**
 * Sets the password of the account a held reset link names (one opened in another browser than the one
 * that asked for it) with that link's own session, then ends that session: this browser is never signed
 * in through a link it did not ask for, and the user signs in with the new password.
 */
async function updatePasswordThroughHeldLink(password: string): Promise<{ error: { message: string } | null }> {
  const link = takeHeldRecoveryLink();
  if (!link) return { error: { message: RESET_LINK_UNUSABLE } };
  const headers = { apikey: settings.backendPublicKey, Authorization: `Bearer ${link.accessToken}`, 'Content-Type': 'application/json' };
  const reply = await backendFetch(`${settings.backendUrl}/auth/v1/user`, { method: 'PUT', headers, body: JSON.stringify({ password }) });
  if (!reply.ok) return { error: { message: await authErrorText(reply) } };
  await backendFetch(`${settings.backendUrl}/auth/v1/logout?scope=local`, { method: 'POST', headers }).catch((error: unknown) => {
    console.warn('[Auth] The reset link\'s session was not ended:', error);
  });
  return { error: null };
}

function getCurrentSession() {
  return supabase.auth.getSession();
}

function onAuthStateChange(callback: (event: AuthChangeEvent, session: Session | null) => void): {
  data: { subscription: Subscription };
} {
  return supabase.auth.onAuthStateChange(callback);
}

/** The `auth` key of `appClient`. */
export const auth = {
  signIn,
  signInOffline,
  signUp,
  resetPassword,
  updatePassword,
  heldRecoveryAccount,
  updatePasswordThroughHeldLink,
  me,
  getCurrentUser,
  isAuthenticated,
  updateMe,
  logout,
  getCurrentSession,
  onAuthStateChange,
  refreshAuthInBackground,
  clearAuthState,
};

export type Auth = typeof auth;
