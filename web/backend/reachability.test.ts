import { describe, expect, it, vi } from 'vitest';
import { freshNetworkStateForEachTest, hangingFetch } from './testing/network';
import {
  canReachNetwork,
  checkBackendReachable,
  getLastReachability,
  onReachabilityChange,
  recordReachability,
  resetReachabilityForTests,
} from './reachability';

function answerHealth(status: number) {
  return vi.fn(async () => new Response(null, { status }));
}

freshNetworkStateForEachTest();

describe('health probe', () => {
  it.each([
    [200, true],
    [204, true],
    [401, true],
    [404, true],
    [500, false],
    [503, false],
  ])('a health answer %i counts as reachable: %s', async (status, reachable) => {
    const fetch = answerHealth(status);
    vi.stubGlobal('fetch', fetch);
    await expect(checkBackendReachable({ force: true })).resolves.toBe(reachable);
    expect(fetch).toHaveBeenCalledTimes(1);
    const [address, init] = fetch.mock.calls[0] as unknown as [string, RequestInit];
    expect(address).toMatch(/\/auth\/v1\/health$/);
    expect(init).toMatchObject({ method: 'HEAD', cache: 'no-store' });
  });

  it('answers false without a request when the device reports being offline', async () => {
    const fetch = answerHealth(200);
    vi.stubGlobal('fetch', fetch);
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    await expect(checkBackendReachable({ force: true })).resolves.toBe(false);
    expect(fetch).not.toHaveBeenCalled();
  });

  it('gives up after 3000 ms and answers false', async () => {
    vi.useFakeTimers();
    vi.stubGlobal('fetch', hangingFetch());
    const answer = checkBackendReachable({ force: true });
    await vi.advanceTimersByTimeAsync(3000);
    await expect(answer).resolves.toBe(false);
  });

  it('lets ten concurrent callers with a stale verdict share one request', async () => {
    let release: (response: Response) => void = () => {};
    const fetch = vi.fn(() => new Promise<Response>((resolve) => (release = resolve)));
    vi.stubGlobal('fetch', fetch);
    const answers = Array.from({ length: 10 }, () => checkBackendReachable());
    release(new Response(null, { status: 200 }));
    expect(await Promise.all(answers)).toEqual(Array(10).fill(true));
    expect(fetch).toHaveBeenCalledTimes(1);
  });

  it('trusts a reachable verdict for 30 s and an unreachable one for 5 s', async () => {
    vi.useFakeTimers();
    const fetch = answerHealth(200);
    vi.stubGlobal('fetch', fetch);
    await checkBackendReachable();
    vi.advanceTimersByTime(29000);
    await checkBackendReachable();
    expect(fetch).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1500);
    await checkBackendReachable();
    expect(fetch).toHaveBeenCalledTimes(2);

    resetReachabilityForTests();
    const failing = answerHealth(503);
    vi.stubGlobal('fetch', failing);
    await checkBackendReachable();
    vi.advanceTimersByTime(4000);
    await checkBackendReachable();
    expect(failing).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1500);
    await checkBackendReachable();
    expect(failing).toHaveBeenCalledTimes(2);
  });

  it('keeps a reachable verdict after one failed probe but asks again within 5 s; two failures turn it', async () => {
    vi.useFakeTimers();
    vi.stubGlobal('fetch', answerHealth(200));
    await checkBackendReachable();
    vi.advanceTimersByTime(31000);

    const failing = answerHealth(503);
    vi.stubGlobal('fetch', failing);
    await expect(checkBackendReachable()).resolves.toBe(true);
    expect(canReachNetwork()).toBe(true);
    vi.advanceTimersByTime(4000);
    await expect(checkBackendReachable()).resolves.toBe(true);
    expect(failing).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1500);
    await expect(checkBackendReachable()).resolves.toBe(false);
    expect(canReachNetwork()).toBe(false);
  });
});

describe('verdict from observed requests', () => {
  it('turns unreachable only on the second consecutive failure and back on one success', () => {
    recordReachability(true);
    recordReachability(false);
    expect(canReachNetwork()).toBe(true);
    recordReachability(false);
    expect(canReachNetwork()).toBe(false);
    expect(getLastReachability()).toBe(false);
    recordReachability(true);
    expect(canReachNetwork()).toBe(true);
  });

  it('with no verdict yet, follows the device flag', () => {
    expect(getLastReachability()).toBeNull();
    expect(canReachNetwork()).toBe(true);
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    expect(canReachNetwork()).toBe(false);
  });

  it.each(['1', '2'])('is false while the developer switch is "%s"', (value) => {
    recordReachability(true);
    window.localStorage.setItem('tvn_force_offline', value);
    expect(canReachNetwork()).toBe(false);
  });

  it('tells listeners when the verdict flips, not on every observation', () => {
    const heard: boolean[] = [];
    const stop = onReachabilityChange((reachable) => heard.push(reachable));
    recordReachability(true);
    recordReachability(true);
    recordReachability(false);
    recordReachability(false);
    recordReachability(true);
    stop();
    recordReachability(false);
    recordReachability(false);
    expect(heard).toEqual([true, false, true]);
  });
});

describe('window connectivity events', () => {
  it('"online" discards the verdict and probes at once; "offline" counts as one failure', async () => {
    recordReachability(true);
    window.dispatchEvent(new Event('offline'));
    expect(canReachNetwork()).toBe(true);
    window.dispatchEvent(new Event('offline'));
    expect(getLastReachability()).toBe(false);

    const fetch = answerHealth(200);
    vi.stubGlobal('fetch', fetch);
    window.dispatchEvent(new Event('online'));
    expect(fetch).toHaveBeenCalledTimes(1);
    await vi.waitFor(() => expect(getLastReachability()).toBe(true));
  });
});
