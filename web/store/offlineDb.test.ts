import { describe, expect, it, vi } from 'vitest';
import Dexie from 'dexie';
import { createBrowserDatabase } from './browserDatabase';
import { freshStoresForEachTest } from './testing/freshStores';
import type { TempSqlite } from './testing/tempSqlite';

type OfflineDbModule = typeof import('./offlineDb');

const sqlite = freshStoresForEachTest();

/** A fresh copy of the store modules, as at page start, on the desktop or in a browser. */
async function start(desktop: boolean, service: TempSqlite['service'] = sqlite().service) {
  vi.resetModules();
  const platform = await import('./platform');
  platform.configureStorePlatform({ isDesktop: () => desktop, sqlService: service });
  const store: OfflineDbModule = await import('./offlineDb');
  const factory = await import('./adapters/factory');
  await store.dbReady;
  return { store, factory };
}

async function seedBrowserStore(tours: number) {
  const db = createBrowserDatabase();
  await db.open();
  await db.table('tours').bulkPut(Array.from({ length: tours }, (_, n) => ({ id: `t${n}`, name: `Tour ${n}`, _pendingSync: n === 0 })));
  await db.table('_sync_queue').add({ tableName: 'tours', operation: 'create', recordId: 't0', data: { id: 't0' }, timestamp: '2026-01-01T00:00:00.000Z', status: 'pending', retryCount: 0 });
  db.close();
}


describe('start-up of the local store', () => {
  it('keeps the browser store in a browser', async () => {
    const { store, factory } = await start(false);
    expect(await store.initializeSQLiteIfNeeded()).toBe(false);
    expect(console.info).toHaveBeenCalledWith('[OfflineDB] Running in browser, using IndexedDB');
    await store.offlineDb.table('tours').put({ id: 'x', name: 'X' });
    expect(await store.offlineDb.table('tours').get('x')).toMatchObject({ name: 'X' });
    expect(factory.getAdapterType()).toBeNull();
    expect(store.hasLocalTable('tourvane_day_sheet_templates')).toBe(false);
    // One adapter instance for every caller: the factory answers the facade's own.
    expect(await factory.getStorageAdapter()).toBe(await store.activeAdapter());
  });

  it('copies a browser store of 250 rows into SQLite in batches of 100 with progress, once', async () => {
    await seedBrowserStore(250);
    const { store, factory } = await start(true);
    const progress: Array<[string, number]> = [];
    expect(await store.initializeSQLiteIfNeeded((p) => progress.push([p.tableName, p.current]))).toBe(true);

    expect(factory.getAdapterType()).toBe('sqlite');
    expect(progress.filter(([table]) => table === 'tours').map(([, current]) => current)).toEqual([0, 100, 200, 250]);
    expect(progress.filter(([table]) => table === '_sync_queue').map(([, current]) => current)).toEqual([250, 251]);
    expect(window.localStorage.getItem('sqlite_migration_complete')).toBe('true');
    expect(window.localStorage.getItem('sqlite_migration_version')).toBe('1');
    expect(JSON.parse(window.localStorage.getItem('sqlite_migration_progress') ?? '{}')).toMatchObject({ phase: 'complete', total: 251, current: 251 });

    const tours = store.offlineDb.table('tours');
    expect(await tours.count()).toBe(250);
    expect(await tours.get('t0')).toMatchObject({ name: 'Tour 0', _pendingSync: true });
    expect(await store.offlineDb.table('_sync_queue').count()).toBe(1);
    expect((await sqlite().raw('SELECT COUNT(*) AS n FROM tours'))[0].n).toBe(250);

    // The next start finds the copy complete and copies nothing again.
    await sqlite().service.close();
    sqlite().service.executed.length = 0;
    const again = await start(true);
    expect(await again.store.initializeSQLiteIfNeeded()).toBe(true);
    expect(sqlite().service.executed.filter((q) => q.startsWith('INSERT OR REPLACE INTO tours'))).toEqual([]);
    expect(await again.store.offlineDb.table('_sync_queue').count()).toBe(1);
  });

  it('goes on past a table that fails, and leaves a copy that failed outright to run again at the next start', async () => {
    await seedBrowserStore(3);
    await start(true);
    const { migrateIndexedDBToSQLite } = await import('./migrateFromBrowser');
    const adapter = sqlite().adapter;
    await adapter.open();

    const bulkPut = adapter.bulkPut.bind(adapter);
    vi.spyOn(adapter, 'bulkPut').mockImplementation((table, rows) =>
      table === 'tours' ? Promise.reject(new Error('disk I/O error')) : bulkPut(table, rows),
    );
    expect(await migrateIndexedDBToSQLite(adapter)).toEqual({ success: true, recordsMigrated: 1, errors: ['tours: disk I/O error'] });
    expect(await adapter.count('_sync_queue')).toBe(1);

    window.localStorage.clear();
    vi.spyOn(Dexie, 'exists').mockRejectedValue(new Error('IndexedDB blocked'));
    expect(await migrateIndexedDBToSQLite(adapter)).toEqual({ success: false, recordsMigrated: 0, errors: ['IndexedDB blocked'] });
    expect(JSON.parse(window.localStorage.getItem('sqlite_migration_progress') ?? '{}')).toMatchObject({ phase: 'failed', error: 'IndexedDB blocked' });
    expect(window.localStorage.getItem('sqlite_migration_complete')).toBeNull();
  });

  it('marks an empty browser store as copied without writing anything', async () => {
    const { store } = await start(true);
    expect(await store.initializeSQLiteIfNeeded()).toBe(true);
    expect(window.localStorage.getItem('sqlite_migration_complete')).toBe('true');
    expect(await store.offlineDb.table('tours').count()).toBe(0);
  });

  it('falls back to the browser store when SQLite cannot be opened', async () => {
    const broken = { ...sqlite().service, load: () => Promise.reject(new Error('disk full')) } as unknown as TempSqlite['service'];
    const { store, factory } = await start(true, broken);
    expect(await store.initializeSQLiteIfNeeded()).toBe(false);
    expect(factory.getAdapterType()).toBe('indexeddb');
    expect(console.warn).toHaveBeenCalledWith('[Storage] SQLite failed, falling back to IndexedDB:', 'disk full');
    await store.offlineDb.table('artists').put({ id: 'a' });
    expect(await store.offlineDb.table('artists').count()).toBe(1);
    expect(await factory.getStorageAdapter()).toBe(await store.activeAdapter());
  });

  it('reopens a closed desktop store and offers tables as properties', async () => {
    const { store } = await start(true);
    await store.initializeSQLiteIfNeeded();
    await store.offlineDb.close();
    expect(store.offlineDb.isOpen()).toBe(false);
    await store.ensureDbReady();
    expect(console.info).toHaveBeenCalledWith('[OfflineDB] SQLite was closed, reopening...');
    expect(store.offlineDb._sync_queue).toBe(store.offlineDb.table('_sync_queue'));
    expect(store.offlineDb.tables.map((t) => t.name)).toContain('routing_cache');
    expect(await store.verifyOfflineCredentialsTable()).toBe(true);
  });

  it('clears every table of the desktop file on full sign-out', async () => {
    const { store } = await start(true);
    await store.initializeSQLiteIfNeeded();
    await store.offlineDb.table('tours').put({ id: 't' });
    await store.offlineDb.table('_auth_cache').put({ key: 'k', data: {} });
    await store.offlineDb.delete();
    expect(await store.offlineDb.table('tours').count()).toBe(0);
    expect(await store.offlineDb.table('_auth_cache').count()).toBe(0);
  });
});
