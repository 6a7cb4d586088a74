import type { Session } from '@supabase/supabase-js';
import { describe, expect, it, vi } from 'vitest';
import { LOCAL_DATA_OWNER_KEY } from './auth/localDataOwner';
import { freshNetworkStateForEachTest } from './testing/network';
import { EDGE_FUNCTIONS_OFFLINE_MESSAGE, ensureValidSession, functions, supabase } from './client';

function sessionExpiringIn(ms: number, token = 'old-access'): Session {
  return {
    access_token: token,
    refresh_token: 'refresh',
    token_type: 'bearer',
    expires_in: Math.round(ms / 1000),
    expires_at: Math.floor((Date.now() + ms) / 1000),
    user: { id: 'u1', app_metadata: {}, user_metadata: {}, aud: 'authenticated', created_at: '' },
  };
}

function stubSession(session: Session | null) {
  vi.spyOn(supabase.auth, 'getSession').mockResolvedValue({ data: { session }, error: null } as never);
}

function stubRefresh(session: Session | null) {
  return vi.spyOn(supabase.auth, 'refreshSession').mockResolvedValue({ data: { session, user: session?.user ?? null }, error: null } as never);
}

freshNetworkStateForEachTest();

describe('functions.invoke', () => {
  it('refuses at once when the device reports no network', async () => {
    const fetch = vi.fn();
    vi.stubGlobal('fetch', fetch);
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    const { data, error } = await functions.invoke('maps-config');
    expect(data).toBeNull();
    expect(error?.message).toBe(EDGE_FUNCTIONS_OFFLINE_MESSAGE);
    expect(error?.message).toBe('Offline — edge functions require internet');
    expect(fetch).not.toHaveBeenCalled();
  });

  it('posts an empty JSON object when called without a body and answers the reply as data', async () => {
    const fetch = vi.fn(async (_input: RequestInfo | URL, _init?: RequestInit) =>
      Response.json({ key: 'abc' }, { status: 200 }),
    );
    vi.stubGlobal('fetch', fetch);
    const answer = await functions.invoke('maps-config');
    expect(answer).toEqual({ data: { key: 'abc' }, error: null });
    const [input, init] = fetch.mock.calls[0];
    const request = input instanceof Request ? input : new Request(input as string, init);
    expect(request.url).toMatch(/\/functions\/v1\/maps-config$/);
    expect(request.method).toBe('POST');
    expect(await request.text()).toBe('{}');
  });

  it('answers the client error unchanged, with the reply as its context, and never throws', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => Response.json({ error: 'boom' }, { status: 500 })));
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { data, error } = await functions.invoke('resolveModuleAccess', { tour_id: 't1' });
    expect(data).toBeNull();
    expect(error?.name).toBe('FunctionsHttpError');
    expect((error as unknown as { context: Response }).context.status).toBe(500);

    // The client builds its functions client on each access.
    vi.spyOn(supabase, 'functions', 'get').mockReturnValue({
      invoke: vi.fn().mockRejectedValue(new Error('exploded')),
    } as never);
    await expect(functions.invoke('x')).resolves.toMatchObject({ data: null, error: { message: 'exploded' } });
  });
});

describe('ensureValidSession', () => {
  it('refreshes a session that expires within the next minute', async () => {
    stubSession(sessionExpiringIn(30000));
    const refresh = stubRefresh(sessionExpiringIn(3600000, 'new-access'));
    const session = await ensureValidSession();
    expect(refresh).toHaveBeenCalledTimes(1);
    expect(session?.access_token).toBe('new-access');
  });

  it('answers a session with five minutes left unchanged', async () => {
    const current = sessionExpiringIn(300000);
    stubSession(current);
    const refresh = stubRefresh(null);
    await expect(ensureValidSession()).resolves.toBe(current);
    expect(refresh).not.toHaveBeenCalled();
  });

  it('keeps the old session when the refresh yields none', async () => {
    const current = sessionExpiringIn(10000);
    stubSession(current);
    stubRefresh(null);
    await expect(ensureValidSession()).resolves.toBe(current);
  });

  it.each([
    ['the device reports offline', () => vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false)],
    ['the developer switch is on', () => window.localStorage.setItem('tvn_force_offline', '2')],
  ])('answers an expired session unrefreshed while %s', async (_case, goOffline) => {
    const expired = sessionExpiringIn(-60000);
    stubSession(expired);
    const refresh = stubRefresh(sessionExpiringIn(3600000, 'new-access'));
    goOffline();
    await expect(ensureValidSession()).resolves.toBe(expired);
    expect(refresh).not.toHaveBeenCalled();
  });

  it.each([
    ['no account owns the local data', null, true],
    ['the same account owns the local data', 'u1', true],
    ['another account still owns the local data', 'someone-else', false],
  ])('answers the session only for the local data\'s account: %s', async (_case, owner, answered) => {
    const current = sessionExpiringIn(300000);
    stubSession(current);
    if (owner) window.localStorage.setItem(LOCAL_DATA_OWNER_KEY, owner);
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    await expect(ensureValidSession()).resolves.toBe(answered ? current : null);
  });

  it('without a session asks for a refresh and answers null when there is none', async () => {
    stubSession(null);
    const refresh = stubRefresh(null);
    await expect(ensureValidSession()).resolves.toBeNull();
    expect(refresh).toHaveBeenCalledTimes(1);
  });
});

describe('session persistence', () => {
  it('keeps a signed-in session in protected storage and nothing in local storage', async () => {
    const { protectedStorage } = await import('./protectedStorage');
    const { SESSION_STORAGE_KEY } = await import('./client');
    const user = { id: 'u1', aud: 'authenticated', role: 'authenticated', email: 'a@b.test', app_metadata: {}, user_metadata: {}, created_at: '' };
    vi.stubGlobal(
      'fetch',
      vi.fn(async () =>
        Response.json({
          access_token: 'header.payload.signature',
          refresh_token: 'refresh-secret',
          token_type: 'bearer',
          expires_in: 3600,
          expires_at: Math.floor(Date.now() / 1000) + 3600,
          user,
        }),
      ),
    );
    const { data, error } = await supabase.auth.signInWithPassword({ email: 'a@b.test', password: 'pw' });
    expect(error).toBeNull();
    expect(data.session?.refresh_token).toBe('refresh-secret');
    expect(await protectedStorage.getItem(SESSION_STORAGE_KEY)).toContain('refresh-secret');
    expect(JSON.stringify({ ...window.localStorage })).not.toContain('refresh-secret');
    await supabase.auth.signOut({ scope: 'local' });
    expect(await protectedStorage.getItem(SESSION_STORAGE_KEY)).toBeNull();
  });
});
