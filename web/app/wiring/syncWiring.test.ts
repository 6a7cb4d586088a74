// The full synchronisation as the rest of the front end reaches it once wired: `forceFullSync`, the engine's
// progress and state, sign-in's hooks, and the refresh after the device comes back online.
import { describe, expect, it, vi } from 'vitest';
import { FakeRemote } from '../../store/testing/fakeRemote';
import { freshStoresForEachTest } from '../../store/testing/freshStores';

freshStoresForEachTest();

const T0 = '2026-01-01T00:00:00.000Z';

async function setup() {
  vi.resetModules();
  const offline = await import('../../store/offlineDb');
  await offline.dbReady;
  const remote = new FakeRemote();
  remote.setUser('u1');
  remote.seed('profiles', { id: 'u1', email: 'ann@example.com', updated_at: T0 });
  remote.seed('artists', { id: 'a1', name: 'Band', owner_email: 'ann@example.com', updated_at: T0 });
  remote.seed('tours', { id: 't1', name: 'Spring', artist_name: 'Band', updated_at: T0 });
  (await import('../../store/backendPorts')).configureStoreBackend({
    remote,
    canReachNetwork: () => true,
    ensureValidSession: async () => ({ access_token: 'x' }),
    isOnline: () => true,
  });
  const engine = await import('../../store/sync/engine');
  const backupBootstrap = vi.fn(async () => undefined);
  engine.configureSyncEngine({ backupBootstrap });
  (await import('./syncWiring')).wireFullSync();
  const adapter = await offline.activeAdapter();
  return { remote, engine, backupBootstrap, adapter };
}

describe('the wired full synchronisation', () => {
  it('runs for forceFullSync and sign-in, reports through the engine and takes the start-up snapshot', async () => {
    const { engine, backupBootstrap, adapter } = await setup();
    const { forceFullSync } = await import('../../store/entities');
    const { hasCompletedInitialSync } = await import('../../store/sync/pull');
    const { authDependencies } = await import('../../backend/auth/dependencies');
    const { syncAllUserData } = await import('../../store/sync/userDataSync');

    expect(await forceFullSync()).toBe(true);
    expect(await adapter.get('tours', 't1')).toMatchObject({ name: 'Spring' });
    expect(window.localStorage.getItem('last_full_sync_u1')).toMatch(/^\d+$/);
    expect(await hasCompletedInitialSync()).toBe(true);
    expect(backupBootstrap).toHaveBeenCalledTimes(1);

    const seen: string[] = [];
    engine.onInitialSyncProgress((progress) => seen.push(progress.current))();
    expect(seen).toEqual(['Sync complete!']);
    expect(engine.isSyncInProgress()).toBe(false);
    expect(window.__syncEngine?.isSyncInProgress()).toBe(false);

    expect(authDependencies().startFullSync).toBe(syncAllUserData);
    authDependencies().markInitialSyncComplete();
    await vi.waitFor(() => expect(backupBootstrap).toHaveBeenCalledTimes(2));
  });

  it('refreshes everything after the device comes back online and tells pages so', async () => {
    const { remote, engine, adapter } = await setup();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    try {
      void engine.startBackgroundSync(30000);
      const refreshed = vi.fn();
      window.addEventListener('offlineDataRefreshed', refreshed);
      window.dispatchEvent(new Event('online'));
      await vi.advanceTimersByTimeAsync(2000);
      vi.useRealTimers();
      await vi.waitFor(() => expect(refreshed).toHaveBeenCalledTimes(1));
      window.removeEventListener('offlineDataRefreshed', refreshed);
      expect(remote.callsOf('single', 'profiles')).toHaveLength(1);
      expect(await adapter.get('tours', 't1')).not.toBeNull();
    } finally {
      vi.useRealTimers();
      (await import('../../store/sync/triggers')).stopBackgroundSyncForTests();
    }
  });
});
