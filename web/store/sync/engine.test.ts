import { describe, expect, it, vi } from 'vitest';
import type { StorageAdapter } from '../adapters/contract';
import { activeAdapter } from '../offlineDb';
import { configureSyncEngine } from './engineContext';
import { enqueueSyncOperation, getSyncStatus, refreshSyncStatus, subscribeSyncStatus, type SyncStatus } from './engine';
import { harnessForEachTest } from './testing/engineHarness';

const { harness: h } = harnessForEachTest();


describe('the engine surface', () => {
  it('puts the debug object on the window with the operations the screens and support use', () => {
    expect(Object.keys(window.__syncEngine ?? {}).sort()).toEqual(
      [
        'getSyncStatus', 'getSyncQueueItems', 'getFailedItems', 'clearSyncQueue', 'retryFailedItems', 'deleteFailedItems',
        'clearOrphanedItems', 'processQueue', 'pullSync', 'hydrateTable', 'syncAllUserData', 'hasCompletedInitialSync',
        'onInitialSyncProgress', 'syncPermissionData', 'isSyncInProgress', 'waitForSync',
      ].sort(),
    );
  });

  it('tells status listeners at once and again when an offline write is queued; online it drains at once', async () => {
    const seen: SyncStatus[] = [];
    const stop = subscribeSyncStatus((status) => seen.push(status));
    expect(seen).toEqual([{ syncing: false, pending: 0, conflicts: 0, failed: 0, lastError: null }]);

    h.network.online = false;
    await enqueueSyncOperation('tours', 'create', 't1', { id: 't1', name: 'Queued', _lastSyncedUpdatedAt: null });
    await vi.waitFor(() => expect(getSyncStatus().pending).toBe(1));
    expect(h.fake.calls).toEqual([]);

    h.network.online = true;
    await enqueueSyncOperation('tours', 'update', 't1', { id: 't1', name: 'Sent' });
    await vi.waitFor(async () => expect(await h.entries()).toEqual([]));
    expect(h.fake.row('tours', 't1')).toMatchObject({ name: 'Sent' });
    await vi.waitFor(() => expect(getSyncStatus()).toMatchObject({ pending: 0, syncing: false }));
    stop();
    // A copy: changing it changes nothing inside the engine.
    seen[0].pending = 99;
    expect(getSyncStatus().pending).toBe(0);
  });

  it('a count of the queue that answers after a newer one does not bring back a sent write', async () => {
    // The store answers the first count of waiting writes late (a busy store), with what it read at the time.
    const real = await activeAdapter();
    let release: () => void = () => undefined;
    let held = false;
    const slow = new Proxy(real, {
      get(target, key, receiver) {
        if (key !== 'getSyncQueueItemsByStatus') return Reflect.get(target, key, receiver);
        return async (value: string) => {
          const read = await target.getSyncQueueItemsByStatus(value as never);
          if (value === 'pending' && !held) {
            held = true;
            await new Promise<void>((resolve) => (release = resolve));
          }
          return read;
        };
      },
    }) as StorageAdapter;
    configureSyncEngine({ store: async () => slow });

    h.network.online = false;
    await enqueueSyncOperation('tours', 'create', 't2', { id: 't2', name: 'Queued', _lastSyncedUpdatedAt: null });
    await vi.waitFor(() => expect(held).toBe(true));
    // The write is sent and its entry removed; the count after the send answers first.
    const [entry] = await h.entries();
    await real.removeSyncQueueItem(entry.localId as number);
    await refreshSyncStatus();
    expect(getSyncStatus().pending).toBe(0);
    // Then the older count answers.
    const told: SyncStatus[] = [];
    const stop = subscribeSyncStatus((status) => told.push(status));
    release();
    await vi.waitFor(() => expect(told.length).toBe(2));
    stop();
    expect(getSyncStatus().pending).toBe(0);
  });
});
