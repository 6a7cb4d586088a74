// Both stores behind the same table objects must answer alike; every case runs against IndexedDB (fake) and a
// real SQLite file.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { StorageAdapter } from './adapters/contract';
import { IndexedDBAdapter } from './adapters/indexeddb';
import { createBrowserDatabase } from './browserDatabase';
import { TableHandle } from './tableHandle';
import { createTempSqlite } from './testing/tempSqlite';

interface Store {
  adapter: StorageAdapter;
  dispose: () => Promise<void>;
}

let counter = 0;
const stores: Record<string, () => Promise<Store>> = {
  indexeddb: async () => {
    const db = createBrowserDatabase(`handle-test-${++counter}`);
    const adapter = new IndexedDBAdapter(db);
    await adapter.open();
    return { adapter, dispose: () => db.delete() };
  },
  sqlite: async () => {
    const temp = createTempSqlite();
    await temp.adapter.open();
    return { adapter: temp.adapter, dispose: temp.dispose };
  },
};

describe.each(Object.keys(stores))('table objects over %s', (kind) => {
  let store: Store;
  const handle = (name: string) => new TableHandle(name, () => Promise.resolve(store.adapter));

  beforeEach(async () => {
    vi.spyOn(console, 'info').mockImplementation(() => {});
    store = await stores[kind]();
  });
  afterEach(async () => {
    await store.dispose();
    vi.restoreAllMocks();
  });

  it('reads by field, by an object of fields, by predicate, sorted', async () => {
    const dates = handle('tour_dates');
    await dates.bulkPut([
      { id: 'a', tour_id: 't1', date: '2026-03-02' },
      { id: 'b', tour_id: 't1', date: '2026-03-01' },
      { id: 'c', tour_id: 't2', date: '2026-03-03' },
    ]);
    expect((await dates.where('tour_id').equals('t1').sortBy('date')).map((r) => r.id)).toEqual(['b', 'a']);
    expect(await dates.where({ tour_id: 't2' }).count()).toBe(1);
    expect((await dates.where({ tour_id: 't9' }).first())).toBeNull();
    expect((await dates.filter((r) => String(r.date) > '2026-03-01').toArray()).map((r) => r.id).sort()).toEqual(['a', 'c']);
    expect(await dates.count()).toBe(3);
  });

  it('updates by merging under the same key and answers 0 for an absent key', async () => {
    const tours = handle('tours');
    await tours.put({ id: 't', name: 'Old', status: 'planning' });
    expect(await tours.update('t', { name: 'New' })).toBe(1);
    expect(await tours.get('t')).toMatchObject({ id: 't', name: 'New', status: 'planning' });
    expect(await tours.update('missing', { name: 'x' })).toBe(0);
  });

  it('changes a queue entry in place and never copies it to a new entry', async () => {
    const queue = handle('_sync_queue');
    const entry = await queue.add({ tableName: 'tours', operation: 'create', recordId: 'r', data: { id: 'r' }, timestamp: '2026-01-01T00:00:00.000Z', status: 'pending', retryCount: 0 });
    expect(entry.localId).toEqual(expect.any(Number));
    expect(await queue.update(entry.localId, { status: 'failed', retryCount: 5 })).toBe(1);
    expect(await queue.toArray()).toEqual([expect.objectContaining({ localId: entry.localId, status: 'failed', retryCount: 5 })]);
    expect(await queue.where('status').equals('failed').modify({ status: 'pending' })).toBe(1);
    expect(await queue.count()).toBe(1);
  });

  it('deletes only the matching queue entries', async () => {
    const queue = handle('_sync_queue');
    const base = { tableName: 'tours', operation: 'update', timestamp: '2026-01-01T00:00:00.000Z', data: null };
    await queue.add({ ...base, recordId: 'a', status: 'conflicted' });
    await queue.add({ ...base, recordId: 'a', status: 'pending' });
    await queue.add({ ...base, recordId: 'b', status: 'conflicted' });
    expect(await queue.where({ tableName: 'tours', recordId: 'a', status: 'conflicted' }).delete()).toBe(1);
    expect((await queue.toArray()).map((e) => `${e.recordId}/${e.status}`).sort()).toEqual(['a/pending', 'b/conflicted']);
  });

  it('deletes by key and in bulk, and clears', async () => {
    const notes = handle('tourvane_notes');
    await notes.bulkPut([{ id: '1' }, { id: '2' }, { id: '3' }]);
    await notes.delete('1');
    expect(await notes.get('1')).toBeNull();
    await notes.bulkDelete(['2']);
    expect((await notes.toArray()).map((r) => r.id)).toEqual(['3']);
    await notes.clear();
    expect(await notes.count()).toBe(0);
  });

  it('runs transaction work with the adapter, its writes landing together', async () => {
    const answer = await store.adapter.transaction(['tours', '_sync_queue'], 'rw', async (tx) => {
      await tx.put('tours', { id: '1', name: 'One' });
      await tx.addToSyncQueue({ tableName: 'tours', operation: 'create', recordId: '1', data: { id: '1' }, timestamp: '2026-01-01T00:00:00.000Z', status: 'pending', retryCount: 0, lastError: null, lastKnownServerUpdatedAt: null });
      await tx.put('tours', { id: '2', name: 'Two' });
      return tx.count('tours');
    });
    expect(answer).toBe(2);
    expect(await store.adapter.getPendingSyncItems()).toHaveLength(1);
  });

  it('writes a bulk put of thousands of rows whole, a later copy of a row winning and a row without id refused', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const rows = Array.from({ length: 2500 }, (_, n) => ({ id: `p${n}`, full_name: `Person ${n}` }));
    const refused = { full_name: 'No id' };
    await store.adapter.bulkPut('profiles', [...rows, refused, { id: 'p7', full_name: 'Person 7, renamed' }]);
    const stored = await store.adapter.toArray('profiles');
    expect(stored).toHaveLength(2500);
    expect(stored.find((row) => row.id === 'p7')?.full_name).toBe('Person 7, renamed');
    expect(stored.find((row) => row.id === 'p2499')?.full_name).toBe('Person 2499');
    expect(error).toHaveBeenCalled();
  });

  it('keeps upload rows with their data and gives them an auto-increment id', async () => {
    const uploads = handle('_file_upload_queue');
    const first = await uploads.add({ fileName: 'a.jpg', base64Data: 'data:image/jpeg;base64,/9j/', status: 'pending' });
    const second = await uploads.add({ fileName: 'b.jpg', base64Data: 'data:image/jpeg;base64,/9j/', status: 'pending' });
    expect(Number(second.localId)).toBeGreaterThan(Number(first.localId));
    expect(await uploads.update(first.localId, { retryCount: 2 })).toBe(1);
    expect(await uploads.get(first.localId)).toMatchObject({ fileName: 'a.jpg', base64Data: 'data:image/jpeg;base64,/9j/', retryCount: 2 });
  });
});

describe('IndexedDBAdapter on a table the database does not have', () => {
  it('logs and answers empty results', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const db = createBrowserDatabase(`missing-${++counter}`);
    const adapter = new IndexedDBAdapter(db);
    await adapter.open();
    const record = { id: 'x' };
    expect(await adapter.get('routing_cache', 'x')).toBeNull();
    expect(await adapter.toArray('routing_cache')).toEqual([]);
    expect(await adapter.where('routing_cache', 'id', 'x')).toEqual([]);
    expect(await adapter.count('routing_cache')).toBe(0);
    expect(await adapter.put('routing_cache', record)).toBe(record);
    expect(await adapter.bulkPut('routing_cache', [record])).toEqual([record]);
    expect(warn).toHaveBeenCalledWith('[IndexedDBAdapter] Table routing_cache not found');
    expect(await adapter.getVersion()).toBe(21);
    expect(await adapter.tableExists('funding_sources')).toBe(true);
    await db.delete();
    warn.mockRestore();
  });
});

describe('IndexedDBAdapter bulk put', () => {
  it('stores the other rows of a bulk put when the database refuses one', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const db = createBrowserDatabase(`bulk-${++counter}`);
    const adapter = new IndexedDBAdapter(db);
    await adapter.open();
    const unusableKey = { id: { not: 'a key' }, name: 'Refused' };
    const answered = await adapter.bulkPut('tours', [{ id: 'a', name: 'A' }, unusableKey, { id: 'b', name: 'B' }]);
    expect(answered.map((row) => row.name)).toEqual(['A', 'Refused', 'B']);
    expect((await adapter.toArray('tours')).map((row) => row.id).sort()).toEqual(['a', 'b']);
    expect(error).toHaveBeenCalledWith('[IndexedDBAdapter] put(tours) failed:', expect.any(String));
    await db.delete();
    error.mockRestore();
  });
});

describe('browser database versions', () => {
  it('upgrades a version 20 database to 21, adding funding_sources and keeping the rows', async () => {
    const name = `upgrade-${++counter}`;
    const { default: Dexie } = await import('dexie');
    const { dexieStores } = await import('./schema');
    const old = new Dexie(name);
    old.version(20).stores(dexieStores(false));
    await old.open();
    expect(old.tables.some((t) => t.name === 'funding_sources')).toBe(false);
    await old.table('tours').put({ id: 'kept' });
    old.close();

    const db = createBrowserDatabase(name);
    const adapter = new IndexedDBAdapter(db);
    await adapter.open();
    expect(await adapter.tableExists('funding_sources')).toBe(true);
    expect(await adapter.get('tours', 'kept')).toEqual({ id: 'kept' });
    await db.delete();
  });
});
