// The engine over the desktop store: a real SQLite file, where queue rows and conflict versions live as
// columns and JSON text rather than as objects.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { configureStoreBackend, resetStoreBackend } from '../backendPorts';
import { CONFLICTS } from '../schema';
import { createTempSqlite, type TempSqlite } from '../testing/tempSqlite';
import { resolveConflict } from './conflicts';
import { configureSyncEngine, resetSyncEngineHooks } from './engineContext';
import { runStartupCleanup } from './maintenance';
import { processQueue } from './processQueue';
import { getSyncStatus, resetSyncStatusForTests } from './syncStatus';
import { captureConsole } from './testing/engineHarness';
import { createFakeRemote } from '../testing/fakeRemote';

let db: TempSqlite;
let fake: ReturnType<typeof createFakeRemote>;

beforeEach(async () => {
  captureConsole();
  db = createTempSqlite();
  await db.adapter.open();
  fake = createFakeRemote();
  resetSyncStatusForTests();
  configureStoreBackend({ remote: fake.remote, canReachNetwork: () => true, isOnline: () => true, ensureValidSession: async () => ({}) });
  configureSyncEngine({ store: async () => db.adapter, storeReady: async () => true, hasLocalTable: () => true });
});

afterEach(async () => {
  resetSyncEngineHooks();
  resetStoreBackend();
  await db.dispose();
  vi.restoreAllMocks();
});

const BASE = '2026-03-01T09:00:00.000Z';

describe('the engine on the desktop store', () => {
  it('dedupes, detects a conflict, stores both versions and settles it', async () => {
    fake.seed('tours', { id: 't1', name: 'Theirs', meta: { legs: 2 }, updated_at: '2026-03-01T09:30:00.000Z' });
    for (const [index, name] of ['Mine 1', 'Mine 2'].entries()) {
      const data = { id: 't1', name, meta: { legs: 3 }, updated_at: `2026-03-01T09:1${index}:00.000Z`, _lastSyncedUpdatedAt: BASE };
      await db.adapter.put('tours', { ...data, _pendingSync: true });
      await db.adapter.addToSyncQueue({
        tableName: 'tours', operation: 'update', recordId: 't1', data, timestamp: data.updated_at, status: 'pending',
        retryCount: 0, lastError: null, lastKnownServerUpdatedAt: BASE,
      });
    }

    await runStartupCleanup();
    await processQueue();

    expect(await db.adapter.getAllSyncQueueItems()).toMatchObject([{ status: 'conflicted', data: { name: 'Mine 2' } }]);
    const [conflict] = await db.adapter.toArray(CONFLICTS);
    expect(conflict).toMatchObject({ localVersion: { name: 'Mine 2', meta: { legs: 3 } }, serverVersion: { name: 'Theirs' } });
    expect(getSyncStatus()).toMatchObject({ conflicts: 1, pending: 0 });

    await resolveConflict(Number(conflict.id), 'server');
    expect(await db.adapter.get('tours', 't1')).toMatchObject({ name: 'Theirs', meta: { legs: 2 }, _pendingSync: false });
    expect(await db.adapter.getAllSyncQueueItems()).toEqual([]);
    expect(getSyncStatus()).toMatchObject({ conflicts: 0 });
  });

  it('counts ordinary failures in the file and keeps network aborts untouched', async () => {
    fake.fail({ operation: 'insert', table: 'tours', error: { message: 'Internal Server Error', status: 500 } });
    fake.fail({ operation: 'insert', table: 'artists', error: { message: 'TypeError: Load failed', status: 0 } });
    for (const table of ['tours', 'artists']) {
      await db.adapter.addToSyncQueue({
        tableName: table, operation: 'create', recordId: 'x1', data: { id: 'x1' }, timestamp: BASE, status: 'pending',
        retryCount: 0, lastError: null, lastKnownServerUpdatedAt: null,
      });
    }
    await processQueue();
    expect(await db.adapter.getAllSyncQueueItems()).toMatchObject([
      { tableName: 'tours', retryCount: 1, lastError: 'Internal Server Error', status: 'pending' },
      { tableName: 'artists', retryCount: 0, lastError: null, status: 'pending' },
    ]);
  });
});
