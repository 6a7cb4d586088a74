// On the desktop the engine starts with the page, before the start-up switches to the SQLite file. Its
// start-up clean-up must wait for that switch and work on the file, never on the browser store it replaces.
import { describe, expect, it, vi } from 'vitest';
import type { SyncQueueEntry } from '../adapters/contract';
import { freshStoresForEachTest } from '../testing/freshStores';

const sqlite = freshStoresForEachTest();

const entry = (timestamp: string): SyncQueueEntry => ({
  tableName: 'tours',
  operation: 'update',
  recordId: 't1',
  data: { id: 't1', name: timestamp },
  timestamp,
  status: 'pending',
  retryCount: 0,
  lastError: null,
  lastKnownServerUpdatedAt: null,
});

describe('start-up clean-up on the desktop', () => {
  it('runs against the SQLite file once it is switched in', async () => {
    vi.resetModules();
    (await import('../platform')).configureStorePlatform({ isDesktop: () => true, sqlService: sqlite().service });
    (await import('../backendPorts')).configureStoreBackend({ isOnline: () => false, canReachNetwork: () => false });
    const offline = await import('../offlineDb');
    const file = sqlite().adapter;
    // Entries an earlier run of the desktop program left in its file, the same edit queued twice.
    await file.addToSyncQueue(entry('2026-03-01T09:00:00.000Z'));
    await file.addToSyncQueue(entry('2026-03-01T09:05:00.000Z'));
    const triggers = await import('./triggers');

    const cleanedUp = triggers.startBackgroundSync(60000);
    expect(await offline.initializeSQLiteIfNeeded()).toBe(true);
    await cleanedUp;
    triggers.stopBackgroundSyncForTests();

    expect((await file.getAllSyncQueueItems()).map((kept) => kept.timestamp)).toEqual(['2026-03-01T09:05:00.000Z']);
    expect(console.info).toHaveBeenCalledWith('[SyncEngine] Deduped sync queue: kept 1, dropped 1 duplicate entries');
  }, 30000);
});
