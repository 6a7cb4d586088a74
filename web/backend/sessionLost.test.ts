import { describe, expect, it, vi } from 'vitest';
import { settings } from '../foundation/settings';
import { backendFetch } from './backendFetch';
import { canReachBackendNetwork, canReachNetwork } from './reachability';
import { SESSION_LOST_MESSAGE, markUserPagesOpen, registerSessionCheck, setBackendSessionLost } from './sessionLost';
import { freshNetworkStateForEachTest } from './testing/network';

freshNetworkStateForEachTest();

const ANONYMOUS = { apikey: settings.backendPublicKey, authorization: `Bearer ${settings.backendPublicKey}` };
const USER = { apikey: settings.backendPublicKey, authorization: 'Bearer user-access-token' };

describe('a signed-in user without a backend session', () => {
  it('works as offline for data while sign-in still reaches the backend', () => {
    expect([canReachNetwork(), canReachBackendNetwork()]).toEqual([true, true]);
    setBackendSessionLost(true);
    expect([canReachNetwork(), canReachBackendNetwork()]).toEqual([false, true]);
    setBackendSessionLost(false);
    expect(canReachNetwork()).toBe(true);
  });

  it.each([
    ['a table read under the public key', 'http://backend.test/rest/v1/budgets?select=*', ANONYMOUS, false],
    ['a procedure without any token', 'http://backend.test/rest/v1/rpc/get_tour', {}, false],
    ['a function under the public key', 'http://backend.test/functions/v1/resolveModuleAccess', ANONYMOUS, false],
    ['a stored file under the public key', 'http://backend.test/storage/v1/object/uploads/a.png', ANONYMOUS, false],
    ['a table read with a user token', 'http://backend.test/rest/v1/budgets?select=*', USER, true],
    ['the sign-in', 'http://backend.test/auth/v1/token?grant_type=password', ANONYMOUS, true],
  ])('%s (%s) is sent from the user\'s pages only with a user token or to sign-in', async (_what, address, headers, sent) => {
    const fetch = vi.fn(async () => new Response('[]', { status: 200 }));
    vi.stubGlobal('fetch', fetch);
    const unmark = markUserPagesOpen();
    try {
      // The session check has not run yet: the request waits for it, and it finds no session.
      registerSessionCheck(async () => {
        setBackendSessionLost(true);
        return null;
      });
      const answer = backendFetch(address, { headers });
      if (sent) await expect(answer).resolves.toBeInstanceOf(Response);
      else await expect(answer).rejects.toThrow(SESSION_LOST_MESSAGE);
      expect(fetch).toHaveBeenCalledTimes(sent ? 1 : 0);
    } finally {
      unmark();
    }
  });

  it('leaves the public pages their anonymous answers', async () => {
    const fetch = vi.fn(async () => new Response('[]', { status: 200 }));
    vi.stubGlobal('fetch', fetch);
    setBackendSessionLost(true);
    await expect(backendFetch('http://backend.test/rest/v1/rpc/public_list_venues', { headers: ANONYMOUS })).resolves.toBeInstanceOf(Response);
    expect(fetch).toHaveBeenCalledTimes(1);
  });
});
