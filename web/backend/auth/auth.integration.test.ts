// Sign-in, session refresh and sign-out through the real backend client against the running local
// backend, with the front end's real local database (browser store) underneath.
import { describe, expect, it, vi } from 'vitest';
import { createConfirmedAccount, setUpOnceForEveryTest, useLocalBackend, type LocalBackend } from '../../store/testing/localBackend';

type AuthModule = typeof import('./index');
type ClientModule = typeof import('../client');
type ReachabilityModule = typeof import('../reachability');

let backend: LocalBackend;
let authModule: AuthModule;
let client: ClientModule;
let reachability: ReachabilityModule;
const email = `signin-${Date.now()}-${Math.floor(Math.random() * 1e6)}@tourvane.test`;
const password = 'Integration-pass-123';

setUpOnceForEveryTest(async () => {
  backend = await useLocalBackend();
  reachability = await import('../reachability');
  client = await import('../client');
  authModule = await import('./index');
  authModule.configureAuth({ loadPage: () => {}, startFullSync: async () => true });
  await createConfirmedAccount(backend, email, password);
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'info').mockImplementation(() => {});
});

describe('against the local backend', () => {
  it('judges the backend reachable from its real health address', async () => {
    await expect(reachability.checkBackendReachable({ force: true })).resolves.toBe(true);
    expect(reachability.getLastReachability()).toBe(true);
  });

  it('signs in online, keeps the profile and the offline data, and refuses a wrong password', async () => {
    const { auth } = authModule;
    const wrong = await auth.signIn(email, 'not-the-password');
    expect(wrong.error?.message).toBe('Invalid login credentials');

    const answer = await auth.signIn(email, password);
    expect(answer.error).toBeNull();
    const userId = answer.data.user?.id;
    expect(userId).toBeTruthy();
    expect((await authModule.validateOfflineCredentials(email.toUpperCase(), password))?.userId).toBe(userId);
    expect(await authModule.readCachedSessionTokens()).toMatchObject({ refresh_token: expect.any(String) });
    expect(JSON.stringify({ ...window.localStorage })).not.toContain((answer.data.session as { refresh_token: string }).refresh_token);

    const me = await auth.me();
    expect(me).toMatchObject({ id: userId, email });
  });

  it('updates the profile through the REST interface but never its role', async () => {
    const { auth } = authModule;
    const row = await auth.updateMe({ full_name: 'Integration User', role: 'admin' });
    expect(row).toMatchObject({ full_name: 'Integration User', role: 'user' });
    expect(await auth.me()).toMatchObject({ full_name: 'Integration User' });
  });

  it('refreshes a session that is about to expire', async () => {
    const before = (await client.supabase.auth.getSession()).data.session;
    expect(before).not.toBeNull();
    // Tokens carry whole seconds; let one pass so the new access token differs from the old.
    await new Promise((resolve) => setTimeout(resolve, 1100));
    vi.useFakeTimers({ toFake: ['Date'] });
    try {
      vi.setSystemTime(((before?.expires_at ?? 0) - 30) * 1000);
      const after = await client.ensureValidSession();
      expect(after?.access_token).toBeTruthy();
      expect(after?.access_token).not.toBe(before?.access_token);
      expect(after?.refresh_token).not.toBe(before?.refresh_token);
    } finally {
      vi.useRealTimers();
    }
    const { data, error } = await client.supabase.auth.getUser();
    expect(error).toBeNull();
    expect(data.user?.email).toBe(email);
  });

  it('signs in offline with the stored hash when the developer switch cuts the network', async () => {
    window.localStorage.setItem('tvn_force_offline', '1');
    try {
      const offline = await authModule.auth.signIn(email, password);
      expect(offline.data.user).toMatchObject({ email, _offlineSession: true });
      const refused = await authModule.auth.signIn(email, 'wrong');
      expect(refused.error?.message).toBe(authModule.OFFLINE_SIGN_IN_FAILED);
    } finally {
      window.localStorage.removeItem('tvn_force_offline');
    }
  });

  it('after a restart online, restores the session from the kept tokens, else asks for sign-in again', async () => {
    const { auth } = authModule;
    const { protectedStorage } = await import('../protectedStorage');
    const { resetBackendSessionForTests } = await import('./backendSession');
    const { CURRENT_SESSION_KEY } = await import('./sessionCache');
    const restart = async (keepTokens: boolean) => {
      window.sessionStorage.clear();
      resetBackendSessionForTests();
      await protectedStorage.removeItem(client.SESSION_STORAGE_KEY);
      if (!keepTokens) await protectedStorage.removeItem(CURRENT_SESSION_KEY);
    };
    expect((await auth.signIn(email, password)).error).toBeNull();

    await restart(true);
    const logged = vi.mocked(console.log);
    const logsBefore = logged.mock.calls.length;
    await expect(auth.isAuthenticated()).resolves.toBe(true);
    expect((await client.supabase.auth.getSession()).data.session?.user.email).toBe(email);
    // The background refresh started by the check writes the tokens again; let it finish first.
    await vi.waitFor(() =>
      expect(logged.mock.calls.slice(logsBefore).some(([line]) => line === '[Auth] Session cached for offline use')).toBe(true),
    );

    await restart(false);
    await expect(auth.isAuthenticated()).resolves.toBe(false);
    await expect(auth.me()).rejects.toThrow(authModule.NOT_AUTHENTICATED);
    expect((await authModule.validateOfflineCredentials(email, password))?.email).toBe(email);

    expect((await auth.signIn(email, password)).error).toBeNull();
    expect((await client.supabase.auth.getSession()).data.session?.user.email).toBe(email);
  });

  it('signs out so that the old refresh token no longer works on the server', async () => {
    const session = (await client.supabase.auth.getSession()).data.session;
    expect(session).not.toBeNull();
    await authModule.auth.logout();
    expect((await client.supabase.auth.getSession()).data.session).toBeNull();
    expect(await authModule.readCachedSessionTokens()).toBeNull();
    await expect(authModule.auth.isAuthenticated()).resolves.toBe(false);

    const reuse = await fetch(`${backend.url}/auth/v1/token?grant_type=refresh_token`, {
      method: 'POST',
      headers: { apikey: backend.publicKey, 'Content-Type': 'application/json' },
      body: JSON.stringify({ refresh_token: session?.refresh_token }),
    });
    expect(reuse.status).toBeGreaterThanOrEqual(400);
  });
});
