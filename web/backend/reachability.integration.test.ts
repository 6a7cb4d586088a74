// The reachability verdict against the running local backend's real health address, and against an
// address where nothing listens.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useLocalBackend } from '../store/testing/localBackend';

afterEach(() => {
  vi.unstubAllEnvs();
  vi.unstubAllGlobals();
});

describe('reachability against real servers', () => {
  it('finds the local backend reachable, and any answer of its through the client counts as reachable', async () => {
    const backend = await useLocalBackend();
    const reachability = await import('./reachability');
    const { backendFetch } = await import('./backendFetch');
    await expect(reachability.checkBackendReachable({ force: true })).resolves.toBe(true);

    reachability.recordReachability(false);
    reachability.recordReachability(false);
    expect(reachability.canReachNetwork()).toBe(false);
    const answer = await backendFetch(`${backend.url}/auth/v1/no-such-endpoint`, { headers: { apikey: backend.publicKey } });
    expect(answer.status).toBeGreaterThanOrEqual(400);
    expect(reachability.canReachNetwork()).toBe(true);
  });

  it('finds an address where nothing listens unreachable after two failed probes', async () => {
    await useLocalBackend();
    vi.stubEnv('TOURVANE_BACKEND_URL', 'http://127.0.0.1:9');
    vi.resetModules();
    const reachability = await import('./reachability');
    reachability.recordReachability(true);
    await expect(reachability.checkBackendReachable({ force: true })).resolves.toBe(true);
    await expect(reachability.checkBackendReachable({ force: true })).resolves.toBe(false);
    expect(reachability.canReachNetwork()).toBe(false);
  });
});
