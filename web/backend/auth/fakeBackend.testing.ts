// Test support: a small stand-in for the backend's auth and profiles endpoints, reached through the
// real backend client by stubbing the platform fetch.
import { vi } from 'vitest';

export interface Account {
  id: string;
  email: string;
  password: string;
}

export const ANN: Account = { id: 'user-ann', email: 'ann@band.test', password: 'correct horse' };
export const BOB: Account = { id: 'user-bob', email: 'bob@band.test', password: 'battery staple' };

function userOf(account: Account) {
  return {
    id: account.id,
    aud: 'authenticated',
    role: 'authenticated',
    email: account.email,
    app_metadata: {},
    user_metadata: { full_name: account.email },
    created_at: '2026-01-01T00:00:00.000Z',
  };
}

/** A small stand-in for the backend's auth and profiles endpoints, answering through the real client. */
export function fakeBackend(accounts: Account[]) {
  const upserts: Record<string, unknown>[] = [];
  let signedIn: Account | null = null;
  const handler = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    const request = input instanceof Request ? input : new Request(String(input), init);
    const url = new URL(request.url);
    if (url.pathname === '/auth/v1/token' && url.searchParams.get('grant_type') === 'refresh_token') {
      // Refresh tokens are single-use on the backend; this stand-in treats every one as already used.
      return Response.json({ error: 'invalid_grant', error_description: 'Invalid Refresh Token: Already Used' }, { status: 400 });
    }
    if (url.pathname === '/auth/v1/token') {
      const body = (await request.json()) as { email: string; password: string };
      const account = accounts.find((a) => a.email === body.email.toLowerCase() && a.password === body.password);
      if (!account) return Response.json({ error: 'invalid_grant', error_description: 'Invalid login credentials' }, { status: 400 });
      signedIn = account;
      return Response.json({
        access_token: `access-token-of-${account.id}`,
        refresh_token: `refresh-token-of-${account.id}`,
        token_type: 'bearer',
        expires_in: 3600,
        expires_at: Math.floor(Date.now() / 1000) + 3600,
        user: userOf(account),
      });
    }
    if (url.pathname === '/auth/v1/user') {
      return signedIn ? Response.json(userOf(signedIn)) : Response.json({ message: 'no user' }, { status: 401 });
    }
    if (url.pathname === '/auth/v1/logout') {
      signedIn = null;
      return new Response(null, { status: 204 });
    }
    if (url.pathname === '/rest/v1/profiles') {
      if (request.method === 'POST') {
        const row = (await request.json()) as Record<string, unknown>;
        upserts.push(row);
        return Response.json({ ...row, role: 'user', updated_at: '2026-02-02T00:00:00.000Z' });
      }
      const id = url.searchParams.get('id')?.replace('eq.', '') ?? '';
      return Response.json({ id, email: accounts.find((a) => a.id === id)?.email, full_name: 'Profile ' + id, role: 'user', updated_at: '2026-01-05T00:00:00.000Z' });
    }
    return Response.json({ message: 'not found' }, { status: 404 });
  });
  vi.stubGlobal('fetch', handler);
  return { handler, upserts };
}

