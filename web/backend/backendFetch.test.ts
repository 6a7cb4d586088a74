import { describe, expect, it, vi } from 'vitest';
import { freshNetworkStateForEachTest, hangingFetch } from './testing/network';
import { backendFetch } from './backendFetch';
import { applyForcedOfflineAtStart } from './forceOffline';
import { canReachNetwork, getLastReachability, recordReachability } from './reachability';

const REST = 'http://backend.test/rest/v1/tours?select=*';
const STORAGE = 'http://backend.test/storage/v1/object/uploads/a.png';
const FUNCTIONS = 'http://backend.test/functions/v1/maps-config';

freshNetworkStateForEachTest();

describe('forced-offline switch', () => {
  it('"1" fails every request at once without sending it or counting it', async () => {
    const fetch = vi.fn();
    vi.stubGlobal('fetch', fetch);
    window.localStorage.setItem('tvn_force_offline', '1');
    for (const address of [REST, STORAGE, FUNCTIONS]) {
      const failure = backendFetch(address);
      await expect(failure).rejects.toThrow(TypeError);
      await expect(failure).rejects.toThrow('Forced offline (tvn_force_offline=1)');
    }
    expect(fetch).not.toHaveBeenCalled();
    expect(getLastReachability()).toBeNull();
  });

  it('"2" hangs every request, storage and functions included, for 8000 ms and then aborts', async () => {
    vi.useFakeTimers();
    const fetch = vi.fn();
    vi.stubGlobal('fetch', fetch);
    window.localStorage.setItem('tvn_force_offline', '2');
    for (const address of [REST, STORAGE, FUNCTIONS]) {
      let settled = false;
      const failure = backendFetch(address).catch((error: unknown) => {
        settled = true;
        return error;
      });
      await vi.advanceTimersByTimeAsync(7999);
      expect(settled).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      const error = (await failure) as DOMException;
      expect(error.name).toBe('AbortError');
      expect(error.message).toBe('Forced offline captive-portal simulation');
    }
    expect(fetch).not.toHaveBeenCalled();
    expect(getLastReachability()).toBeNull();
    expect(canReachNetwork()).toBe(false);
  });

  it('treats unreadable local storage as the switch being off', async () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('blocked');
    });
    vi.stubGlobal('fetch', vi.fn(async () => new Response('[]')));
    await expect(backendFetch(REST)).resolves.toBeInstanceOf(Response);
  });

  it('"1" at start makes the platform report offline and fires "offline" on the next tick', async () => {
    window.localStorage.setItem('tvn_force_offline', '1');
    const heard = vi.fn();
    window.addEventListener('offline', heard);
    applyForcedOfflineAtStart();
    expect(navigator.onLine).toBe(false);
    await vi.waitFor(() => expect(heard).toHaveBeenCalledTimes(1));
    window.removeEventListener('offline', heard);
    // Undo for the other tests of this file.
    delete (navigator as unknown as Record<string, unknown>).onLine;
    expect(navigator.onLine).toBe(true);
  });
});

describe('time-outs and observations', () => {
  it('aborts an ordinary request after 8000 ms with "Network timeout" and counts it as a failure', async () => {
    vi.useFakeTimers();
    vi.stubGlobal('fetch', hangingFetch());
    recordReachability(true);
    for (let attempt = 0; attempt < 2; attempt += 1) {
      const failure = backendFetch(REST).catch((error: unknown) => error);
      await vi.advanceTimersByTimeAsync(8000);
      const error = (await failure) as DOMException;
      expect(error.name).toBe('AbortError');
      expect(error.message).toBe('Network timeout');
    }
    expect(canReachNetwork()).toBe(false);
  });

  it('counts any HTTP answer, 4xx and 5xx included, as the backend being there', async () => {
    recordReachability(false);
    recordReachability(false);
    vi.stubGlobal('fetch', vi.fn(async () => new Response('{}', { status: 503 })));
    const response = await backendFetch(REST);
    expect(response.status).toBe(503);
    expect(canReachNetwork()).toBe(true);
  });

  it('does not count a request that the caller aborted itself', async () => {
    vi.stubGlobal('fetch', hangingFetch());
    recordReachability(true);
    for (let attempt = 0; attempt < 3; attempt += 1) {
      const caller = new AbortController();
      const request = backendFetch(REST, { signal: caller.signal });
      caller.abort(new DOMException('page left', 'AbortError'));
      await expect(request).rejects.toThrow('page left');
    }
    const already = new AbortController();
    already.abort(new DOMException('gone before it started', 'AbortError'));
    await expect(backendFetch(REST, { signal: already.signal })).rejects.toThrow('gone before it started');
    expect(canReachNetwork()).toBe(true);
  });

  it('does not count a plain network failure as an abort', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => Promise.reject(new TypeError('Failed to fetch'))));
    recordReachability(true);
    await expect(backendFetch(REST)).rejects.toThrow('Failed to fetch');
    await expect(backendFetch(REST)).rejects.toThrow('Failed to fetch');
    expect(canReachNetwork()).toBe(true);
  });

  it('gives storage and edge-function requests no time-out of its own', async () => {
    vi.useFakeTimers();
    const fetch = hangingFetch();
    vi.stubGlobal('fetch', fetch);
    for (const address of [STORAGE, FUNCTIONS]) {
      let settled = false;
      void backendFetch(address, { method: 'POST' }).finally(() => (settled = true)).catch(() => {});
      await vi.advanceTimersByTimeAsync(60000);
      expect(settled).toBe(false);
    }
    expect(fetch.mock.calls.map(([address]) => address)).toEqual([STORAGE, FUNCTIONS]);
  });

  it('passes the response of a request object through and records it', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => new Response('ok', { status: 200 })));
    const response = await backendFetch(new Request(REST));
    expect(await response.text()).toBe('ok');
    expect(getLastReachability()).toBe(true);
  });
});
