import { describe, expect, it, vi } from 'vitest';
import { enqueueSyncOperation, getSyncStatus, subscribeSyncStatus, type SyncStatus } from './engine';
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
});
