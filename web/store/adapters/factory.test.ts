import { afterEach, describe, expect, it, vi } from 'vitest';
import { createBrowserDatabase } from '../browserDatabase';
import { IndexedDBAdapter } from './indexeddb';
import { createTempSqlite } from '../testing/tempSqlite';

describe('getStorageAdapter', () => {
  afterEach(() => vi.restoreAllMocks());

  it('creates the desktop adapter once for concurrent callers and reopens it when closed', async () => {
    vi.spyOn(console, 'info').mockImplementation(() => {});
    vi.resetModules();
    const factory = await import('./factory');
    const temp = createTempSqlite();
    const load = vi.spyOn(temp.service, 'load');
    factory.configureAdapterFactory({ isDesktop: () => true, sqlService: () => temp.service, browserAdapter: () => new IndexedDBAdapter(createBrowserDatabase('unused')) });
    expect(factory.getAdapterType()).toBeNull();
    const [a, b] = await Promise.all([factory.getStorageAdapter(), factory.getStorageAdapter()]);
    expect(a).toBe(b);
    expect(load).toHaveBeenCalledTimes(1);
    expect(factory.getAdapterType()).toBe('sqlite');
    expect(console.info).toHaveBeenCalledWith('[Storage] SQLite adapter ready');

    // Closed later, it is reopened rather than replaced: one instance, one write lock.
    await a.close();
    expect(await factory.getStorageAdapter()).toBe(a);
    expect(a.isOpen()).toBe(true);
    await temp.dispose();
  });

  it('uses IndexedDB in a browser and lists the table names', async () => {
    vi.resetModules();
    const factory = await import('./factory');
    factory.configureAdapterFactory({ isDesktop: () => false, sqlService: () => { throw new Error('not here'); }, browserAdapter: () => new IndexedDBAdapter(createBrowserDatabase('factory-browser')) });
    expect((await factory.getStorageAdapter()).kind).toBe('indexeddb');
    expect(factory.getAdapterType()).toBe('indexeddb');
    expect(factory.getDataTableNames()).toHaveLength(93);
    expect(factory.getInternalTableNames()).toEqual(['_sync_queue', '_sync_meta', '_conflicts', '_auth_cache', '_offline_credentials', '_image_cache', '_file_upload_queue', '_permission_cache']);
    expect(factory.SCHEMA_VERSION).toBe(19);
  });
});
