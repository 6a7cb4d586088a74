import Dexie from 'dexie';
import { beforeEach, describe, expect, it, vi } from 'vitest';

async function setup(online: boolean) {
  vi.resetModules();
  await Dexie.delete('tourvane');
  const offline = await import('../offlineDb');
  await offline.dbReady;
  (await import('../backendPorts')).configureStoreBackend({ isOnline: () => online });
  return import('./queue');
}

describe('enqueueSyncOperation', () => {
  beforeEach(() => {
    vi.spyOn(console, 'info').mockImplementation(() => {});
  });

  it('stores a deep copy with the server version the edit was based on, then tells listeners and starts a drain', async () => {
    const queue = await setup(true);
    const drain = vi.fn(async () => {});
    const listener = vi.fn();
    queue.setQueueDrainer(drain);
    queue.onQueueChanged(listener);
    const data = { id: 'r', nested: { a: 1 }, gone: undefined, _lastSyncedUpdatedAt: '2026-01-01T00:00:00.000Z' };
    const localId = await queue.enqueueSyncOperation('tours', 'update', 'r', data);
    data.nested.a = 2;

    const [entry] = await queue.getSyncQueueEntries();
    expect(entry).toEqual({
      localId,
      tableName: 'tours',
      operation: 'update',
      recordId: 'r',
      data: { id: 'r', nested: { a: 1 }, _lastSyncedUpdatedAt: '2026-01-01T00:00:00.000Z' },
      timestamp: expect.stringMatching(/Z$/),
      status: 'pending',
      retryCount: 0,
      lastError: null,
      lastKnownServerUpdatedAt: '2026-01-01T00:00:00.000Z',
    });
    expect(listener).toHaveBeenCalledTimes(1);
    expect(drain).toHaveBeenCalledTimes(1);
  });

  it('starts no drain offline and keeps entries in the order they were made', async () => {
    const queue = await setup(false);
    const drain = vi.fn(async () => {});
    queue.setQueueDrainer(drain);
    await queue.enqueueSyncOperation('tours', 'create', 'a', { id: 'a' });
    await queue.enqueueSyncOperation('tours', 'delete', 'a', null);
    expect(drain).not.toHaveBeenCalled();
    expect((await queue.getSyncQueueEntries()).map((e) => e.operation)).toEqual(['create', 'delete']);
    expect(await queue.pendingDeleteIds('tours')).toEqual(new Set(['a']));
  });
});
