import { pbkdf2Sync } from 'node:crypto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SESSION_STORAGE_KEY, supabase } from '../client';
import { FORCE_OFFLINE_KEY } from '../forceOffline';
import { protectedStorage } from '../protectedStorage';
import { recordReachability, resetReachabilityForTests } from '../reachability';
import { auth, OFFLINE_SIGN_IN_FAILED } from './auth';
import { resetBackendSessionForTests } from './backendSession';
import { configureAuth, resetAuthDependencies } from './dependencies';
import { createMemoryAuthStore, type AuthLocalStore } from './localStore';
import { countUnsentEdits } from './localDataOwner';
import { hashPassword } from './passwordHash';
import { ANN, BOB, fakeBackend } from './fakeBackend.testing';
import { AUTH_BACKUP_KEY, CURRENT_SESSION_KEY } from './sessionCache';

const TABLES = [
  '_offline_credentials',
  '_auth_cache',
  '_sync_queue',
  '_conflicts',
  '_file_upload_queue',
  '_sync_meta',
  '_schema_version',
  'profiles',
  'artists',
  'tours',
];

let store: AuthLocalStore;
let loadPage: ReturnType<typeof vi.fn<(address: string) => void>>;
let startFullSync: ReturnType<typeof vi.fn<(userId: string) => Promise<boolean>>>;

function goOffline() {
  vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
}

async function queueEdit(table: string, recordId: string) {
  await store.put(table, { id: recordId, name: 'edited offline', _pendingSync: true });
  await store.add('_sync_queue', {
    tableName: table,
    operation: 'update',
    recordId,
    data: { id: recordId },
    timestamp: new Date().toISOString(),
    status: 'pending',
    retryCount: 0,
  });
}

beforeEach(async () => {
  window.localStorage.clear();
  window.sessionStorage.clear();
  resetReachabilityForTests();
  resetBackendSessionForTests();
  store = createMemoryAuthStore(TABLES);
  loadPage = vi.fn<(address: string) => void>();
  startFullSync = vi.fn(async (_userId: string) => true);
  configureAuth({ localStore: store, loadPage, startFullSync });
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  fakeBackend([ANN, BOB]);
  await supabase.auth.signOut({ scope: 'local' });
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  resetAuthDependencies();
});

describe('password hash', () => {
  it('is PBKDF2-SHA-256 over the UTF-8 password with the salt text (not its raw bytes) as salt', async () => {
    const salt = '00112233445566778899aabbccddeeff';
    const password = 'pässwörd ✓';
    const expected = pbkdf2Sync(Buffer.from(password, 'utf8'), Buffer.from(salt, 'utf8'), 100000, 32, 'sha256').toString('hex');
    const rawSaltVariant = pbkdf2Sync(Buffer.from(password, 'utf8'), Buffer.from(salt, 'hex'), 100000, 32, 'sha256').toString('hex');
    const hash = await hashPassword(password, salt);
    expect(hash).toBe(expected);
    expect(hash).toMatch(/^[0-9a-f]{64}$/);
    expect(hash).not.toBe(rawSaltVariant);
  });
});

describe('online sign-in', () => {
  it('answers the backend, then keeps what an offline sign-in needs, with no token outside protected storage', async () => {
    const heard = vi.fn();
    window.addEventListener('userLoggedIn', heard);
    window.localStorage.setItem('explicit_logout', 'true');

    const answer = await auth.signIn('Ann@Band.test', ANN.password);
    window.removeEventListener('userLoggedIn', heard);

    expect(answer.error).toBeNull();
    expect(answer.data.user?.id).toBe(ANN.id);
    expect(heard).toHaveBeenCalledTimes(1);
    expect(window.localStorage.getItem('explicit_logout')).toBeNull();
    expect(startFullSync).toHaveBeenCalledWith(ANN.id);

    const credentials = await store.get('_offline_credentials', ANN.email);
    expect(credentials).toMatchObject({ email: ANN.email, userId: ANN.id });
    expect(credentials?.passwordHash).toMatch(/^[0-9a-f]{64}$/);
    expect(credentials?.salt).toMatch(/^[0-9a-f]{32}$/);

    expect(await store.get('profiles', ANN.id)).toMatchObject({ full_name: 'Profile user-ann', _lastSyncedUpdatedAt: '2026-01-05T00:00:00.000Z' });

    const cached = await store.get('_auth_cache', 'current_session');
    const daysAhead = (Date.parse(String(cached?.expires_at)) - Date.now()) / 86400000;
    expect(daysAhead).toBeGreaterThan(29.9);
    expect(daysAhead).toBeLessThan(30.1);

    const backup = JSON.parse(window.localStorage.getItem(AUTH_BACKUP_KEY) ?? '{}');
    expect(backup.user).toEqual({ id: ANN.id, email: ANN.email, user_metadata: { full_name: ANN.email } });
    expect(backup.profile.full_name).toBe('Profile user-ann');

    const everythingVisible = JSON.stringify([{ ...window.localStorage }, await store.toArray('_auth_cache'), await store.toArray('profiles')]);
    expect(everythingVisible).not.toContain('access-token-of');
    expect(everythingVisible).not.toContain('refresh-token-of');
    expect(await protectedStorage.getItem(CURRENT_SESSION_KEY)).toContain('refresh-token-of-user-ann');
  });

  it('answers a refused password as the backend error and never tries it offline', async () => {
    await auth.signIn(ANN.email, ANN.password);
    const answer = await auth.signIn(ANN.email, 'wrong');
    expect(answer.error?.message).toBe('Invalid login credentials');
    expect(answer.data.user).toBeNull();
  });
});

describe('offline sign-in', () => {
  beforeEach(async () => {
    await auth.signIn(ANN.email, ANN.password);
    await store.put('artists', { id: 'artist-1', name: 'The Band' });
  });

  it.each([
    ['the right password, e-mail in another case', 'ANN@band.TEST', ANN.password, true],
    ['a wrong password', ANN.email, 'incorrect', false],
    ['an address that never signed in here', 'nobody@band.test', ANN.password, false],
  ])('with %s', async (_case, email, password, succeeds) => {
    goOffline();
    const answer = await auth.signIn(email, password);
    if (succeeds) {
      expect(answer.error).toBeNull();
      expect(answer.data.user).toMatchObject({ id: ANN.id, email: ANN.email, _offlineSession: true, _hasOfflineData: true, aud: 'authenticated' });
      expect(answer.data.session).toMatchObject({ _offlineSession: true });
    } else {
      expect(answer).toEqual({ data: { user: null, session: null }, error: { message: OFFLINE_SIGN_IN_FAILED } });
    }
  });

  it('falls back to the offline check when the backend has not answered after 10 s', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    vi.spyOn(supabase.auth, 'signInWithPassword').mockReturnValue(new Promise(() => {}));
    const answer = auth.signIn(ANN.email, ANN.password);
    await vi.advanceTimersByTimeAsync(10000);
    vi.useRealTimers();
    expect((await answer).data.user).toMatchObject({ id: ANN.id, _offlineSession: true });
  });

  it('falls back to the offline check when the request fails on the network', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => Promise.reject(new TypeError('Failed to fetch'))));
    const answer = await auth.signIn(ANN.email, ANN.password);
    expect(answer.data.user).toMatchObject({ id: ANN.id, _offlineSession: true });
  });
});

describe('current user', () => {
  it('comes from the cached session; after 30 days the cache is deleted and the backup serves', async () => {
    await auth.signIn(ANN.email, ANN.password);
    goOffline();
    expect(await auth.me()).toMatchObject({ id: ANN.id, full_name: 'Profile user-ann', user_metadata: { full_name: ANN.email } });

    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(Date.now() + 31 * 86400000);
    expect(await auth.me()).toMatchObject({ id: ANN.id, full_name: 'Profile user-ann' });
    expect(await store.get('_auth_cache', 'current_session')).toBeNull();
    expect(await protectedStorage.getItem(CURRENT_SESSION_KEY)).toBeNull();
  });

  it('throws "Not authenticated" when nothing knows the user', async () => {
    goOffline();
    await expect(auth.me()).rejects.toThrow('Not authenticated');
    await expect(auth.getCurrentUser()).resolves.toMatchObject({ data: null });
  });

  it('is not authenticated after logout even while the backend client still holds a session', async () => {
    await auth.signIn(ANN.email, ANN.password);
    vi.spyOn(supabase.auth, 'signOut').mockResolvedValue({ error: null });
    await auth.logout();
    expect((await supabase.auth.getSession()).data.session).not.toBeNull();
    await expect(auth.isAuthenticated()).resolves.toBe(false);
    expect(loadPage).toHaveBeenCalledWith('/landing');
  });

  it('updateMe writes the user\'s own fields but never role or access lists', async () => {
    await auth.signIn(ANN.email, ANN.password);
    const upserts = fakeBackend([ANN, BOB]).upserts;
    await supabase.auth.signInWithPassword({ email: ANN.email, password: ANN.password });
    const row = await auth.updateMe({ full_name: 'Ann B', role: 'admin', editable_tour_ids: ['t1'], id: 'someone-else' });
    expect(upserts).toEqual([{ full_name: 'Ann B', id: ANN.id, email: ANN.email }]);
    expect(row).toMatchObject({ id: ANN.id, full_name: 'Ann B', role: 'user' });
    expect(await store.get('profiles', ANN.id)).toMatchObject({ full_name: 'Ann B' });

    // The current user shows the change at once, online and offline, without waiting for a refresh.
    goOffline();
    expect(await auth.me()).toMatchObject({ id: ANN.id, full_name: 'Ann B', role: 'user' });
    window.localStorage.removeItem('explicit_logout');
    await store.remove('_auth_cache', 'current_session');
    expect(await auth.me()).toMatchObject({ id: ANN.id, full_name: 'Ann B' });
  });
});

describe('sign-out and the local store', () => {
  it('offline logout keeps the records and the unsent edits for the next offline sign-in', async () => {
    await auth.signIn(ANN.email, ANN.password);
    await queueEdit('tours', 'tour-1');
    goOffline();
    await auth.logout();

    expect(await store.count('_sync_queue')).toBe(1);
    expect(await store.get('tours', 'tour-1')).not.toBeNull();
    expect(await store.get('_auth_cache', 'current_session')).toBeNull();
    expect(await store.count('_offline_credentials')).toBe(1);

    const again = await auth.signIn(ANN.email, ANN.password);
    expect(again.data.user).toMatchObject({ _hasOfflineData: true });
    expect(await store.count('_sync_queue')).toBe(1);
  });

  it('online logout clears the records but sets the unsent edits aside for the same account', async () => {
    await auth.signIn(ANN.email, ANN.password);
    await queueEdit('tours', 'tour-1');
    await auth.logout();

    expect(await store.count('tours')).toBe(0);
    expect(await store.count('_sync_queue')).toBe(0);
    expect(await store.count('_offline_credentials')).toBe(1);

    await auth.signIn(ANN.email, ANN.password);
    const restored = await store.toArray('_sync_queue');
    expect(restored).toHaveLength(1);
    expect(restored[0]).toMatchObject({ tableName: 'tours', recordId: 'tour-1', status: 'pending' });
  });

  it.each([
    ['', false],
    [', also when the web view lost its local storage', true],
  ])('another account signing in offline sees none of the previous account\'s records or queue%s', async (_case, loseLocalStorage) => {
    await auth.signIn(BOB.email, BOB.password);
    await auth.logout();
    await auth.signIn(ANN.email, ANN.password);
    await queueEdit('tours', 'ann-tour');
    await store.put('artists', { id: 'ann-artist' });
    goOffline();
    await auth.logout();
    if (loseLocalStorage) window.localStorage.clear();

    const bob = await auth.signIn(BOB.email, BOB.password);
    expect(bob.data.user).toMatchObject({ id: BOB.id, _hasOfflineData: false });
    expect(await store.count('tours')).toBe(0);
    expect(await store.count('artists')).toBe(0);
    expect(await store.count('_sync_queue')).toBe(0);
    expect(await countUnsentEdits(store, { includeSetAside: true })).toBe(1);
    await expect(auth.me()).resolves.toMatchObject({ id: BOB.id });
    await auth.logout();

    await auth.signIn(ANN.email, ANN.password);
    expect(await store.toArray('_sync_queue')).toMatchObject([{ recordId: 'ann-tour' }]);
  });

  it('a background refresh that finishes after logout does not cache the session again', async () => {
    await auth.signIn(ANN.email, ANN.password);
    const liveUser = (await supabase.auth.getUser()).data.user;
    let answerGetUser: () => void = () => {};
    const getUser = vi.spyOn(supabase.auth, 'getUser').mockReturnValue(
      new Promise((resolve) => {
        answerGetUser = () => resolve({ data: { user: liveUser! }, error: null });
      }),
    );
    await auth.me();
    await auth.logout();
    answerGetUser();
    await vi.waitFor(() => expect(getUser).toHaveBeenCalled());
    await new Promise((resolve) => setTimeout(resolve, 50));

    expect(await store.get('_auth_cache', 'current_session')).toBeNull();
    expect(window.localStorage.getItem(AUTH_BACKUP_KEY)).toBeNull();
    expect(await protectedStorage.getItem(CURRENT_SESSION_KEY)).toBeNull();
  });

  it('a background refresh that read the profile before the user saved it never writes that older copy back', async () => {
    await auth.signIn(ANN.email, ANN.password);
    // The background refresh's profile read is answered at once but handed over only after the save.
    const answerFor = globalThis.fetch;
    let handOver: () => void = () => {};
    const handedOver = new Promise<void>((resolve) => (handOver = resolve));
    let profileReads = 0;
    vi.stubGlobal('fetch', async (input: RequestInfo | URL, init?: RequestInit) => {
      const answer = await answerFor(input, init);
      const url = new URL(typeof input === 'string' || input instanceof URL ? input : input.url);
      if (url.pathname === '/rest/v1/profiles' && (init?.method ?? 'GET') === 'GET' && ++profileReads === 1) await handedOver;
      return answer;
    });
    await auth.me();
    await vi.waitFor(() => expect(profileReads).toBe(1));

    await auth.updateMe({ full_name: 'Ann Saved' });
    handOver();
    await new Promise((resolve) => setTimeout(resolve, 50));

    expect(await auth.me()).toMatchObject({ full_name: 'Ann Saved' });
  });
});

/** A token shaped like the backend's access tokens (the client reads its expiry before using it). */
function accessToken(expiresInSeconds: number): string {
  const part = (value: object) => Buffer.from(JSON.stringify(value)).toString('base64url');
  return [part({ alg: 'HS256', typ: 'JWT' }), part({ sub: ANN.id, exp: Math.floor(Date.now() / 1000) + expiresInSeconds }), part({ sig: 1 })].join('.');
}

type KeptTokens = 'none' | 'valid' | 'refused';

/**
 * A new start of the app: the page's memory and session storage are gone; what the credential store
 * still holds decides which tokens survive.
 */
async function restartApp({ clientSession, keptTokens }: { clientSession: boolean; keptTokens: KeptTokens }) {
  window.sessionStorage.clear();
  resetBackendSessionForTests();
  resetReachabilityForTests();
  if (!clientSession) await protectedStorage.removeItem(SESSION_STORAGE_KEY);
  if (keptTokens === 'none') await protectedStorage.removeItem(CURRENT_SESSION_KEY);
  else {
    const expiresIn = keptTokens === 'valid' ? 3600 : -60;
    await protectedStorage.setItem(CURRENT_SESSION_KEY, JSON.stringify({ access_token: accessToken(expiresIn), refresh_token: 'kept-refresh' }));
  }
}

describe('start with a cached user', () => {
  beforeEach(async () => {
    await auth.signIn(ANN.email, ANN.password);
    await queueEdit('tours', 'tour-1');
  });

  it.each([
    ['offline, with no tokens', { clientSession: false, keptTokens: 'none' }, 'offline', true],
    ['forced offline by the switch, with no tokens', { clientSession: false, keptTokens: 'none' }, 'forced', true],
    ['online, with the client session in the credential store', { clientSession: true, keptTokens: 'none' }, 'online', true],
    ['online, with the session restored from the kept tokens', { clientSession: false, keptTokens: 'valid' }, 'online', true],
    ['online, with no tokens at all', { clientSession: false, keptTokens: 'none' }, 'online', false],
    ['online, with kept tokens the backend refuses', { clientSession: false, keptTokens: 'refused' }, 'online', false],
  ] as const)('%s', async (_case, tokens, network, signedIn) => {
    await restartApp(tokens);
    if (network === 'offline') goOffline();
    if (network === 'forced') window.localStorage.setItem(FORCE_OFFLINE_KEY, '1');

    await expect(auth.isAuthenticated()).resolves.toBe(signedIn);
    if (signedIn) await expect(auth.me()).resolves.toMatchObject({ id: ANN.id });
    else await expect(auth.me()).rejects.toThrow('Not authenticated');

    // Nothing is discarded either way: the queue, the records and the offline sign-in stay.
    expect(await store.count('_sync_queue')).toBe(1);
    expect(await store.get('tours', 'tour-1')).not.toBeNull();
    expect(await store.count('_offline_credentials')).toBe(1);
    expect(window.localStorage.getItem('explicit_logout')).toBeNull();
  });

  it('without a backend session asks for sign-in again once, and the same user gets the queued edits back', async () => {
    await restartApp({ clientSession: false, keptTokens: 'refused' });
    const restore = vi.spyOn(supabase.auth, 'setSession');
    for (let i = 0; i < 3; i++) await expect(auth.me()).rejects.toThrow('Not authenticated');
    await expect(auth.isAuthenticated()).resolves.toBe(false);
    expect(restore).toHaveBeenCalledTimes(1);

    // Offline the cached user is answered again, and an offline sign-in still works.
    const online = vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    await expect(auth.me()).resolves.toMatchObject({ id: ANN.id });
    expect((await auth.signIn(ANN.email, ANN.password)).data.user).toMatchObject({ id: ANN.id, _offlineSession: true });
    online.mockRestore();

    const again = await auth.signIn(ANN.email, ANN.password);
    expect(again.error).toBeNull();
    expect(again.data.session).toHaveProperty('access_token');
    await expect(auth.isAuthenticated()).resolves.toBe(true);
    expect(await store.toArray('_sync_queue')).toMatchObject([{ tableName: 'tours', recordId: 'tour-1', status: 'pending' }]);
    expect((await supabase.auth.getSession()).data.session?.user.id).toBe(ANN.id);
  });

  it('stays signed in when memory-only tokens are lost by a page load within the same run', async () => {
    await protectedStorage.removeItem(SESSION_STORAGE_KEY);
    await protectedStorage.removeItem(CURRENT_SESSION_KEY);
    resetBackendSessionForTests();
    await expect(auth.isAuthenticated()).resolves.toBe(true);
  });

  it('checks again after the backend was unreachable and came back', async () => {
    await restartApp({ clientSession: false, keptTokens: 'none' });
    await expect(auth.isAuthenticated()).resolves.toBe(false);
    recordReachability(false);
    recordReachability(false);
    await expect(auth.isAuthenticated()).resolves.toBe(true);
    await supabase.auth.signInWithPassword({ email: ANN.email, password: ANN.password });
    recordReachability(true);
    await expect(auth.isAuthenticated()).resolves.toBe(true);
  });
});
