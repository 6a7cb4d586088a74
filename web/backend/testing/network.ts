// Test support for the network layer: a fetch into a dead network, and a clean reachability state,
// developer switch and set of stubs around every test.
import { afterEach, beforeEach, vi } from 'vitest';
import { resetReachabilityForTests } from '../reachability';
import { setBackendSessionLost } from '../sessionLost';

/** A fetch that never answers but honours its abort signal, like a request into a dead network. */
export function hangingFetch() {
  return vi.fn(
    (_input: RequestInfo | URL, init?: RequestInit) =>
      new Promise<Response>((_resolve, reject) => {
        const fail = () => reject(init?.signal?.reason ?? new DOMException('aborted', 'AbortError'));
        if (init?.signal?.aborted) fail();
        init?.signal?.addEventListener('abort', fail);
      }),
  );
}

/** Registers hooks so that each test of the file starts with no verdict, no switch and no stubs. */
export function freshNetworkStateForEachTest(): void {
  beforeEach(() => {
    resetReachabilityForTests();
    setBackendSessionLost(false);
    window.localStorage.clear();
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });
}
