import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { configureStoreBackend, resetStoreBackend } from '../backendPorts';
import { configureSyncEngine, resetSyncEngineHooks } from './engineContext';
import { createFakeRemote } from '../testing/fakeRemote';
import { captureConsole } from './testing/engineHarness';

const drains = vi.hoisted(() => ({ processQueue: vi.fn(async () => undefined) }));
const cleanup = vi.hoisted(() => ({ runStartupCleanup: vi.fn(async () => undefined) }));
vi.mock('./processQueue', () => drains);
vi.mock('./maintenance', () => cleanup);

const { startBackgroundSync, stopBackgroundSyncForTests } = await import('./triggers');

let network: { reachable: boolean; online: boolean };
let fake: ReturnType<typeof createFakeRemote>;
let logs: () => string[];
const hooks = {
  processFileUploadQueue: vi.fn(async () => undefined),
  restoreCachedSession: vi.fn(async () => false),
  runFullSync: vi.fn(async (_userId: string) => true),
};

/** Lets timers and the promise chains they start run. */
async function advance(ms: number): Promise<void> {
  await vi.advanceTimersByTimeAsync(ms);
}

beforeEach(() => {
  logs = captureConsole();
  vi.useFakeTimers();
  drains.processQueue.mockClear();
  cleanup.runStartupCleanup.mockClear();
  Object.values(hooks).forEach((hook) => hook.mockClear());
  network = { reachable: true, online: true };
  fake = createFakeRemote();
  configureStoreBackend({
    remote: fake.remote,
    canReachNetwork: () => network.reachable,
    isOnline: () => network.online,
    ensureValidSession: async () => ({}),
  });
  configureSyncEngine({ storeReady: async () => true, ...hooks });
  window.localStorage.clear();
});

afterEach(() => {
  stopBackgroundSyncForTests();
  resetSyncEngineHooks();
  resetStoreBackend();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('startBackgroundSync', () => {
  it('cleans up, drains 2 s after start and then every interval while reachable; a second start does nothing', async () => {
    await startBackgroundSync(30000);
    await startBackgroundSync(30000);
    expect(cleanup.runStartupCleanup).toHaveBeenCalledTimes(1);
    expect(logs()).toContain('[SyncEngine] Background sync started with 30000 ms interval');

    await advance(1999);
    expect(drains.processQueue).not.toHaveBeenCalled();
    await advance(1);
    expect(drains.processQueue).toHaveBeenCalledTimes(1);

    await advance(28000);
    expect(drains.processQueue).toHaveBeenCalledTimes(2);
    network.reachable = false;
    await advance(30000);
    expect(drains.processQueue).toHaveBeenCalledTimes(2);
  });

  it('offline at start waits for a trigger instead of draining', async () => {
    network.online = false;
    await startBackgroundSync(30000);
    await advance(5000);
    expect(drains.processQueue).not.toHaveBeenCalled();
  });

  it('drains 500 ms after focus and at once when the page becomes visible, only while online', async () => {
    network.reachable = false;
    await startBackgroundSync(30000);
    await advance(2000);
    drains.processQueue.mockClear();

    window.dispatchEvent(new Event('focus'));
    await advance(499);
    expect(drains.processQueue).not.toHaveBeenCalled();
    await advance(1);
    expect(drains.processQueue).toHaveBeenCalledTimes(1);

    document.dispatchEvent(new Event('visibilitychange'));
    expect(drains.processQueue).toHaveBeenCalledTimes(2);
    expect(logs()).toContain('[SyncEngine] App visible - checking sync queue');

    network.online = false;
    window.dispatchEvent(new Event('focus'));
    document.dispatchEvent(new Event('visibilitychange'));
    await advance(1000);
    expect(drains.processQueue).toHaveBeenCalledTimes(2);
  });

  it('after reconnection drains, sends uploads and refreshes all data for the restored user', async () => {
    await startBackgroundSync(30000);
    await advance(2000);
    drains.processQueue.mockClear();
    window.localStorage.setItem('last_full_sync_user-1', '123');
    const refreshed = vi.fn();
    window.addEventListener('offlineDataRefreshed', refreshed);

    window.dispatchEvent(new Event('online'));
    await advance(1999);
    expect(drains.processQueue).not.toHaveBeenCalled();
    await advance(1);

    expect(drains.processQueue).toHaveBeenCalledTimes(1);
    expect(hooks.processFileUploadQueue).toHaveBeenCalledTimes(1);
    expect(hooks.runFullSync).toHaveBeenCalledWith('user-1');
    expect(window.localStorage.getItem('last_full_sync_user-1')).toBeNull();
    expect(refreshed).toHaveBeenCalledTimes(1);
    expect(logs()).toContain('[SyncEngine] Full resync completed after reconnection');
    window.removeEventListener('offlineDataRefreshed', refreshed);
  });

  it('after reconnection without a session falls back to the cached tokens, else asks for a new sign-in', async () => {
    await startBackgroundSync(30000);
    fake.setUser(null);
    hooks.processFileUploadQueue.mockRejectedValueOnce(new Error('disk full'));
    hooks.restoreCachedSession.mockImplementationOnce(async () => {
      fake.setUser('user-2');
      return true;
    });
    window.dispatchEvent(new Event('online'));
    await advance(2000);
    expect(logs()).toContain('[SyncEngine] File upload queue processing failed: disk full');
    expect(logs()).toContain('[SyncEngine] Re-authenticated from cached refresh token');
    expect(hooks.runFullSync).toHaveBeenCalledWith('user-2');

    fake.setUser(null);
    window.dispatchEvent(new Event('online'));
    await advance(2000);
    expect(hooks.runFullSync).toHaveBeenCalledTimes(1);
    expect(logs()).toContain('[SyncEngine] Could not restore session after reconnection — user will need to log in again');
  });
});
