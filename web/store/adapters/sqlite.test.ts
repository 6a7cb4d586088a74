// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { INTERNAL_TABLE_SCHEMAS, SCHEMA_VERSION, TABLE_SCHEMAS, sqliteSchemaStatements } from '../schema';
import { createTempSqlite, type TempSqlite } from '../testing/tempSqlite';
import { SQLITE_DATABASE, SQLiteAdapter } from './sqlite';
import type { SqlService } from './sqlService';
import { StorageAdapter } from './contract';

let db: TempSqlite;

beforeEach(() => {
  vi.spyOn(console, 'info').mockImplementation(() => {});
  db = createTempSqlite();
});

afterEach(async () => {
  await db.dispose();
  vi.restoreAllMocks();
});

/** Image bytes and an upload's data go in and come back whole; an upload gets its auto-increment id. */
async function expectMediaRowsWhole(adapter: SQLiteAdapter) {
  const bytes = new Uint8Array([0, 1, 2, 250, 255]);
  await adapter.put('_image_cache', { url: 'https://x/a.png', data: bytes, mimeType: 'image/png', size: 5, cachedAt: 'now' });
  expect((await adapter.get('_image_cache', 'https://x/a.png'))?.data).toEqual(bytes);

  const upload = await adapter.add('_file_upload_queue', { fileName: 'a.pdf', base64Data: 'data:application/pdf;base64,AAA=', fileSize: 2, targetTable: 'tourvane_attachments', targetId: 't', fieldName: 'file_url', created_at: 'now' });
  expect(upload.localId).toEqual(expect.any(Number));
  expect(await adapter.get('_file_upload_queue', upload.localId)).toMatchObject({ base64Data: 'data:application/pdf;base64,AAA=', status: 'pending', retryCount: 0 });
}

describe('opening the desktop store', () => {
  it('creates every table, the expression indexes and version 19 once, even when opened twice at once', async () => {
    await Promise.all([db.adapter.open(), db.adapter.open()]);

    const creates = db.service.executed.filter((q) => q.startsWith('CREATE TABLE IF NOT EXISTS _schema_version'));
    expect(creates).toHaveLength(1);
    const tables = await db.adapter.getTableNames();
    for (const table of [...Object.keys(TABLE_SCHEMAS), ...Object.keys(INTERNAL_TABLE_SCHEMAS), '_schema_version']) {
      expect(tables).toContain(table);
    }
    expect(await db.adapter.getVersion()).toBe(SCHEMA_VERSION);
    const indexes = await db.raw(`SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'tours' AND name LIKE 'idx_%'`);
    expect(indexes.map((i) => i.name).sort()).toEqual(
      ['idx_tours_artist_id', 'idx_tours_artist_name', 'idx_tours_pending_sync', 'idx_tours_status', 'idx_tours_updated_at'].sort(),
    );
    expect(indexes.find((i) => i.name === 'idx_tours_artist_id')?.sql).toContain(`json_extract(data, '$.artist_id')`);
    const journal = await db.raw('PRAGMA journal_mode');
    expect(journal[0].journal_mode).toBe('wal');
  });

  it('adds missing tables to a file already at version 19 without rewriting the version', async () => {
    await db.adapter.open();
    await db.adapter.execute('DROP TABLE merch_sales');
    await db.adapter.close();

    const log = vi.spyOn(console, 'info');
    const again = new SQLiteAdapter(db.service);
    await again.open();
    expect(await again.tableExists('merch_sales')).toBe(true);
    expect(log).toHaveBeenCalledWith('[SQLiteAdapter] Reconciling schema (version 19) — ensuring all tables exist');
  });

  it('upgrades a file with no version row and keeps its rows', async () => {
    await db.adapter.open();
    await db.adapter.put('tours', { id: 't1', name: 'Spring', updated_at: '2026-01-01T00:00:00.000Z' });
    await db.adapter.execute(`DELETE FROM _schema_version`);
    await db.adapter.close();

    const again = new SQLiteAdapter(db.service);
    await again.open();
    expect(await again.getVersion()).toBe(19);
    expect(await again.get('tours', 't1')).toMatchObject({ name: 'Spring' });
  });

  it('adds the image-bytes and upload-data columns to a file made with the narrower layout of those tables', async () => {
    // The layout without the byte columns: a file path, type and size for images, a file path for uploads.
    await db.service.load(SQLITE_DATABASE);
    for (const statement of [
      'CREATE TABLE _schema_version (key TEXT PRIMARY KEY, value INTEGER NOT NULL)',
      "INSERT INTO _schema_version (key, value) VALUES ('version', 19)",
      'CREATE TABLE _image_cache (url TEXT PRIMARY KEY, filePath TEXT, mimeType TEXT, size INTEGER, cachedAt TEXT, expiresAt TEXT)',
      "CREATE TABLE _file_upload_queue (localId INTEGER PRIMARY KEY AUTOINCREMENT, fileName TEXT, fileType TEXT, filePath TEXT, targetTable TEXT, targetId TEXT, fieldName TEXT, status TEXT DEFAULT 'pending', created_at TEXT, error TEXT)",
      "INSERT INTO _image_cache (url, filePath, mimeType, size, cachedAt) VALUES ('https://x/old.png', '/tmp/old.png', 'image/png', 3, 'then')",
    ]) {
      await db.service.execute(SQLITE_DATABASE, statement, []);
    }

    await db.adapter.open();
    const columns = async (table: string) => (await db.raw(`PRAGMA table_info(${table})`)).map((c) => c.name);
    expect(await columns('_image_cache')).toContain('data');
    expect(await columns('_file_upload_queue')).toEqual(expect.arrayContaining(['fileSize', 'base64Data', 'retryCount']));
    expect(await db.adapter.get('_image_cache', 'https://x/old.png')).toMatchObject({ filePath: '/tmp/old.png', data: null });
    await expectMediaRowsWhole(db.adapter);

    // A second open finds nothing to add.
    await db.adapter.close();
    db.service.executed.length = 0;
    await new SQLiteAdapter(db.service).open();
    expect(db.service.executed.filter((q) => q.startsWith('ALTER TABLE'))).toEqual([]);
  });

  it('fails to open and stays closed when the service cannot load the file', async () => {
    const broken = new SQLiteAdapter({ ...db.service, load: () => Promise.reject(new Error('no such directory')) } as never);
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await expect(broken.open()).rejects.toThrow('no such directory');
    expect(broken.isOpen()).toBe(false);
  });

  it('has one statement per table, expression index and internal table', () => {
    const statements = sqliteSchemaStatements();
    expect(statements.filter((s) => s.startsWith('CREATE TABLE')).length).toBe(
      Object.keys(TABLE_SCHEMAS).length + Object.keys(INTERNAL_TABLE_SCHEMAS).length + 1,
    );
    expect(statements).toContain(
      `CREATE INDEX IF NOT EXISTS idx_tourvane_schedule_items_venue_id ON tourvane_schedule_items (json_extract(data, '$.venue_id'))`,
    );
  });
});

describe('data tables', () => {
  beforeEach(() => db.adapter.open());

  it('stores the record as JSON beside its bookkeeping columns and reads it back whole', async () => {
    // A live record reads back as it was put, without the deletion flag.
    const record = {
      id: 'd1',
      tour_id: 't1',
      city: 'Leeds',
      venue_id: null,
      updated_at: '2026-02-01T10:00:00.000Z',
      _pendingSync: true,
      _lastSyncedUpdatedAt: '2026-01-01T10:00:00.000Z',
    };
    await db.adapter.put('tour_dates', { ...record, _deleted: false });
    const [row] = await db.raw('SELECT * FROM tour_dates');
    expect(JSON.parse(String(row.data))).toEqual({
      tour_id: 't1',
      city: 'Leeds',
      venue_id: null,
      updated_at: '2026-02-01T10:00:00.000Z',
    });
    expect(row).toMatchObject({ _pending_sync: 1, _last_synced_updated_at: '2026-01-01T10:00:00.000Z', _deleted: 0 });
    expect(await db.adapter.get('tour_dates', 'd1')).toEqual(record);
  });

  it('soft-deletes: the row stays marked, reads no longer see it, a later put revives it', async () => {
    await db.adapter.bulkPut('tours', [
      { id: 'a', artist_id: 'x', updated_at: '2026-01-01T00:00:00.000Z' },
      { id: 'b', artist_id: 'x', updated_at: '2026-01-01T00:00:00.000Z' },
    ]);
    await db.adapter.remove('tours', 'a');

    expect(await db.raw(`SELECT id, _deleted FROM tours ORDER BY id`)).toEqual([
      { id: 'a', _deleted: 1 },
      { id: 'b', _deleted: 0 },
    ]);
    expect(await db.adapter.get('tours', 'a')).toBeNull();
    expect((await db.adapter.toArray('tours')).map((r) => r.id)).toEqual(['b']);
    expect(await db.adapter.count('tours')).toBe(1);
    expect((await db.adapter.where('tours', 'artist_id', 'x')).map((r) => r.id)).toEqual(['b']);

    await db.adapter.put('tours', { id: 'a', artist_id: 'x', updated_at: '2026-01-02T00:00:00.000Z' });
    expect(await db.adapter.get('tours', 'a')).toMatchObject({ id: 'a', updated_at: '2026-01-02T00:00:00.000Z' });
  });

  it('matches fields with where and whereMultiple, null meaning null or missing', async () => {
    await db.adapter.bulkPut('tourvane_notes', [
      { id: 'n1', tour_id: 't', venue_id: 'v1', pinned: true },
      { id: 'n2', tour_id: 't', venue_id: null },
      { id: 'n3', tour_id: 't' },
      { id: 'n4', tour_id: 'u', venue_id: 'v1' },
    ]);
    const ids = (rows: Array<Record<string, unknown>>) => rows.map((r) => r.id).sort();
    expect(ids(await db.adapter.whereMultiple('tourvane_notes', { tour_id: 't', venue_id: null }))).toEqual(['n2', 'n3']);
    expect(ids(await db.adapter.whereMultiple('tourvane_notes', { tour_id: 't', venue_id: 'v1' }))).toEqual(['n1']);
    expect(ids(await db.adapter.where('tourvane_notes', 'pinned', true))).toEqual(['n1']);
    expect(ids(await db.adapter.where('tourvane_notes', 'id', 'n4'))).toEqual(['n4']);
    expect(ids(await db.adapter.whereMultiple('tourvane_notes', {}))).toEqual(['n1', 'n2', 'n3', 'n4']);
  });

  it('matches the sync flags kept in their own columns', async () => {
    await db.adapter.bulkPut('tourvane_notes', [
      { id: 'n1', _pendingSync: true, _lastSyncedUpdatedAt: '2026-01-01T00:00:00.000Z' },
      { id: 'n2', _pendingSync: false, _lastSyncedUpdatedAt: '2026-01-02T00:00:00.000Z' },
      { id: 'n3' },
    ]);
    const ids = (rows: Array<Record<string, unknown>>) => rows.map((r) => r.id).sort();
    expect(ids(await db.adapter.where('tourvane_notes', '_pendingSync', true))).toEqual(['n1']);
    expect(ids(await db.adapter.where('tourvane_notes', '_pendingSync', false))).toEqual(['n2', 'n3']);
    expect(ids(await db.adapter.where('tourvane_notes', '_lastSyncedUpdatedAt', '2026-01-02T00:00:00.000Z'))).toEqual(['n2']);
  });

  it('does not store a record without id and still answers it', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const record = { name: 'no id' };
    expect(await db.adapter.put('artists', record)).toBe(record);
    expect(await db.adapter.count('artists')).toBe(0);
    expect(console.error).toHaveBeenCalledWith('[SQLiteAdapter] put(artists) failed: no id field');
  });

  it.each([
    ['a field name carrying SQL', () => db.adapter.where('tours', "x') = 1 OR 1=1 --", 'a')],
    ['a table name carrying SQL', () => db.adapter.toArray('tours WHERE 1=1; DROP TABLE tours; --')],
    ['an unknown internal column', () => db.adapter.where('_sync_queue', 'status OR 1=1', 'a')],
  ])('refuses %s and answers empty', async (_case, read) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await db.adapter.put('tours', { id: 'a' });
    expect(await read()).toEqual([]);
    expect(await db.adapter.count('tours')).toBe(1);
  });

  it('keeps values as parameters, never as SQL', async () => {
    const hostile = `'); DROP TABLE tours; --`;
    await db.adapter.put('tours', { id: hostile, name: hostile });
    expect(await db.adapter.get('tours', hostile)).toMatchObject({ name: hostile });
    expect(await db.adapter.where('tours', 'name', hostile)).toHaveLength(1);
  });

  it('retries a busy page once, and goes on past a record that fails alone', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    db.service.failNextMatching = /INSERT OR REPLACE INTO expenses/;
    await db.adapter.bulkPut('expenses', [{ id: 'e1', amount: 1 }, { id: 'e2', amount: 2 }]);
    expect(await db.adapter.count('expenses')).toBe(2);

    // The row of 'bad' reaches the real file without its NOT NULL data: the database refuses that row alone.
    const failing = new SQLiteAdapter({
      load: db.service.load.bind(db.service),
      select: db.service.select.bind(db.service),
      close: db.service.close.bind(db.service),
      execute: db.service.execute.bind(db.service),
      executeBatch: (name, statements) =>
        db.service.executeBatch(
          name,
          statements.map((statement) => ({ ...statement, rows: statement.rows.map((row) => (row[0] === 'bad' ? [row[0], null, ...row.slice(2)] : row)) })),
        ),
    });
    const bad = { id: 'bad' };
    const answered = await failing.bulkPut('expenses', [bad, { id: 'e3' }]);
    expect(answered[0]).toBe(bad);
    expect((await db.adapter.toArray('expenses')).map((r) => r.id).sort()).toEqual(['e1', 'e2', 'e3']);
    expect(console.error).toHaveBeenCalledWith('[SQLiteAdapter] bulkPut(expenses) record failed:', expect.stringContaining('NOT NULL'));
  });

  it('writes a bulk put a page per call and transaction, every row as the record it was given', async () => {
    const batches = vi.spyOn(db.service, 'executeBatch');
    const records = Array.from({ length: 2500 }, (_, n) => ({
      id: `s${String(n).padStart(4, '0')}`,
      tour_date_id: `d${n % 7}`,
      title: `Item ${n}`,
      updated_at: '2026-03-01T10:00:00.000Z',
      _pendingSync: n === 5,
      _lastSyncedUpdatedAt: '2026-03-01T10:00:00.000Z',
    }));
    expect(await db.adapter.bulkPut('tourvane_schedule_items', records)).toEqual(records);

    expect(batches.mock.calls.map(([, statements]) => statements.map((statement) => statement.rows.length))).toEqual([[1000], [1000], [500]]);
    expect(await db.raw('SELECT COUNT(*) AS n, SUM(_pending_sync) AS pending FROM tourvane_schedule_items WHERE _deleted = 0')).toEqual([{ n: 2500, pending: 1 }]);
    expect(await db.raw(`SELECT data, updated_at, _last_synced_updated_at FROM tourvane_schedule_items WHERE id = 's2499'`)).toEqual([
      { data: JSON.stringify({ tour_date_id: 'd0', title: 'Item 2499', updated_at: '2026-03-01T10:00:00.000Z' }), updated_at: '2026-03-01T10:00:00.000Z', _last_synced_updated_at: '2026-03-01T10:00:00.000Z' },
    ]);
    expect(await db.adapter.get('tourvane_schedule_items', 's0005')).toEqual(records[5]);
    expect(await db.adapter.where('tourvane_schedule_items', 'tour_date_id', 'd3')).toHaveLength(357);
  });

  it('builds each page ahead while the one before is written, the pages still landing in order (a later copy wins)', async () => {
    // A service that takes batches as encoded bytes, as the shell does, and answers each only when told to.
    const encodeBatch = vi.fn((database: string, statements: unknown) => new TextEncoder().encode(JSON.stringify({ db: database, statements })));
    const written: Array<() => Promise<void>> = [];
    const service: SqlService = Object.assign(Object.create(db.service) as SqlService, {
      encodeBatch,
      executeBatch: (database: string, statements: Parameters<typeof db.service.executeBatch>[1], encoded?: Uint8Array) =>
        new Promise<Awaited<ReturnType<typeof db.service.executeBatch>>>((resolve, reject) => {
          expect(JSON.parse(new TextDecoder().decode(encoded))).toEqual({ db: database, statements });
          written.push(() => db.service.executeBatch(database, statements).then(resolve, reject));
        }),
    });
    const adapter = new SQLiteAdapter(service);
    await adapter.open();
    const records = Array.from({ length: 2200 }, (_, n) => ({ id: `n${n % 2100}`, title: `Copy ${n}`, updated_at: '2026-03-01T10:00:00.000Z' }));
    const putting = adapter.bulkPut('tourvane_notes', records);
    await vi.waitFor(() => expect(written).toHaveLength(1));
    // The second page is encoded before the first is answered, and not sent until it is.
    await vi.waitFor(() => expect(encodeBatch).toHaveBeenCalledTimes(2));
    expect(written).toHaveLength(1);
    for (let page = 0; page < 3; page++) {
      await vi.waitFor(() => expect(written).toHaveLength(page + 1));
      await written[page]();
    }
    expect(await putting).toEqual(records);
    expect(await db.raw('SELECT COUNT(*) AS n FROM tourvane_notes WHERE _deleted = 0')).toEqual([{ n: 2100 }]);
    expect(await db.adapter.get('tourvane_notes', 'n5')).toMatchObject({ title: 'Copy 2105' });
    expect(await db.adapter.get('tourvane_notes', 'n150')).toMatchObject({ title: 'Copy 150' });
  });

  const SYNCED = '2026-03-01T10:00:00.000Z';
  const SERVER = '2026-03-02T10:00:00.000Z';
  it.each([
    // case, the local copy before ('deleted': soft-deleted), whether its delete is queued, the copy after, rows written
    ['inserts a new record', null, false, { title: 'Server', _pendingSync: false, _lastSyncedUpdatedAt: SERVER }, 1],
    ['replaces a synced copy', { title: 'Old' }, false, { title: 'Server', _pendingSync: false, _lastSyncedUpdatedAt: SERVER }, 1],
    ['keeps a copy with unsent edits', { title: 'Mine', _pendingSync: true }, false, { title: 'Mine', _pendingSync: true, _lastSyncedUpdatedAt: SYNCED }, 0],
    ['revives a soft-deleted copy', 'deleted', false, { title: 'Server', _pendingSync: false }, 1],
    ['leaves a copy whose delete is queued deleted', 'deleted', true, null, 0],
    ['does not insert a record whose delete is queued', null, true, null, 0],
    ['keeps unsent edits whose delete is queued as well', { title: 'Mine', _pendingSync: true }, true, { title: 'Mine', _pendingSync: true }, 0],
  ] as const)('writes backend rows with the test inside the write: %s', async (_case, before, deleteQueued, after, written) => {
    if (before) {
      const fields = before === 'deleted' ? { title: 'Old' } : before;
      await db.adapter.put('tourvane_notes', { id: 'n1', updated_at: SYNCED, _lastSyncedUpdatedAt: SYNCED, ...fields });
      if (before === 'deleted') await db.adapter.remove('tourvane_notes', 'n1');
    }
    if (deleteQueued) {
      await db.adapter.addToSyncQueue({ tableName: 'tourvane_notes', operation: 'delete', recordId: 'n1', data: null, timestamp: SYNCED, status: 'pending', retryCount: 0, lastError: null, lastKnownServerUpdatedAt: null });
    }
    // A queued delete of the same id in another table, and a failed one, test nothing here.
    await db.adapter.addToSyncQueue({ tableName: 'tours', operation: 'delete', recordId: 'n1', data: null, timestamp: SYNCED, status: 'pending', retryCount: 0, lastError: null, lastKnownServerUpdatedAt: null });
    const row = { id: 'n1', title: 'Server', updated_at: SERVER, _pendingSync: false, _lastSyncedUpdatedAt: SERVER };

    expect(await db.adapter.putServerRows('tourvane_notes', [row])).toBe(written);

    const stored = await db.adapter.get('tourvane_notes', 'n1');
    if (after) expect(stored).toMatchObject(after);
    else expect(stored).toBeNull();
  });

  it('writes backend rows a page per call and transaction, leaving the pending and queued-delete ones among them alone', async () => {
    const batches = vi.spyOn(db.service, 'executeBatch');
    const id = (n: number) => `s${String(n).padStart(4, '0')}`;
    await db.adapter.put('tourvane_schedule_items', { id: id(1500), title: 'Mine', _pendingSync: true });
    await db.adapter.addToSyncQueue({ tableName: 'tourvane_schedule_items', operation: 'delete', recordId: id(2400), data: null, timestamp: SYNCED, status: 'pending', retryCount: 0, lastError: null, lastKnownServerUpdatedAt: null });
    const rows = Array.from({ length: 2500 }, (_, n) => ({ id: id(n), title: `Item ${n}`, updated_at: SERVER, _pendingSync: false, _lastSyncedUpdatedAt: SERVER }));

    expect(await db.adapter.putServerRows('tourvane_schedule_items', rows)).toBe(2498);

    expect(batches.mock.calls.slice(-3).map(([, statements]) => statements.map((statement) => statement.rows.length))).toEqual([[1000], [1000], [500]]);
    expect(await db.adapter.count('tourvane_schedule_items')).toBe(2499);
    expect(await db.adapter.get('tourvane_schedule_items', id(1500))).toMatchObject({ title: 'Mine', _pendingSync: true });
    expect(await db.adapter.get('tourvane_schedule_items', id(2400))).toBeNull();
    expect(await db.adapter.get('tourvane_schedule_items', id(2499))).toEqual({ ...rows[2499] });
  });

  it('reads just the fields that start with a prefix, of live rows, as reading whole records would', async () => {
    await db.adapter.bulkPut('rider_stage_plots', [
      { id: 'p1', image_url: 'https://cdn.example/plot.png', file_url: null },
      { id: 'p2', image_url: 'ftp://old/plot.png', file_url: 'http://x/a.pdf' },
      { id: 'p3', image_url: 'HTTPS://upper/case.png' },
      { id: 'p4', image_url: 42 },
      { id: 'p5', image_url: 'https://gone/plot.png' },
      { id: 'p6', image_url: "http%_'; --" },
    ]);
    await db.adapter.remove('rider_stage_plots', 'p5');
    const expected = [
      { image_url: 'https://cdn.example/plot.png', file_url: null },
      { image_url: 'ftp://old/plot.png', file_url: 'http://x/a.pdf' },
      { image_url: "http%_'; --", file_url: null },
    ];
    expect(await db.adapter.fieldsStartingWith('rider_stage_plots', ['image_url', 'file_url'], 'http')).toEqual(expected);
    const wholeRecords = StorageAdapter.prototype.fieldsStartingWith.call(db.adapter, 'rider_stage_plots', ['image_url', 'file_url'], 'http');
    expect((await wholeRecords).map((row) => ({ ...row, file_url: row.file_url ?? null }))).toEqual(expected);
  });

  it('gives queue entries written in bulk their new local ids, and deletes in bulk by key', async () => {
    const entries = Array.from({ length: 3 }, (_, n) => ({ tableName: 'tours', operation: 'update', recordId: `r${n}`, data: { id: `r${n}` }, timestamp: `2026-01-0${n + 1}T00:00:00.000Z` }));
    const stored = await db.adapter.bulkPut('_sync_queue', entries);
    const ids = stored.map((entry) => entry.localId as number);
    expect(ids[1]).toBe(ids[0] + 1);
    expect(ids[2]).toBe(ids[0] + 2);
    await db.adapter.updateSyncQueueItems([ids[1], ids[2]], { status: 'failed', retryCount: 3, lastError: 'x' });
    expect((await db.adapter.getSyncQueueItemsByStatus('failed')).map((entry) => [entry.recordId, entry.retryCount])).toEqual([['r1', 3], ['r2', 3]]);
    await db.adapter.bulkDelete('_sync_queue', [ids[0], String(ids[2])]);
    expect((await db.adapter.getAllSyncQueueItems()).map((entry) => entry.recordId)).toEqual(['r1']);

    await db.adapter.bulkPut('venues', [{ id: 'v1' }, { id: 'v2' }, { id: 'v3' }]);
    await db.adapter.bulkDelete('venues', ['v1', 'v3', 'missing']);
    expect(await db.raw('SELECT id, _deleted FROM venues ORDER BY id')).toEqual([
      { id: 'v1', _deleted: 1 },
      { id: 'v2', _deleted: 0 },
      { id: 'v3', _deleted: 1 },
    ]);
  });

  it('leaves a page whole or not at all when the batch cannot run, and answers its records unchanged', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await db.adapter.put('venues', { id: 'before' });
    const broken = new SQLiteAdapter({
      load: db.service.load.bind(db.service),
      select: db.service.select.bind(db.service),
      close: db.service.close.bind(db.service),
      execute: db.service.execute.bind(db.service),
      // A second statement that does not prepare: the service rolls the first one back.
      executeBatch: (name, statements) => db.service.executeBatch(name, [...statements, { query: 'INSERT INTO nowhere VALUES (?)', rows: [[1]] }]),
    });
    const records = [{ id: 'x1' }, { id: 'x2' }];
    expect(await broken.bulkPut('venues', records)).toEqual(records);
    expect((await db.adapter.toArray('venues')).map((row) => row.id)).toEqual(['before']);
    expect(console.error).toHaveBeenCalledWith('[SQLiteAdapter] bulkPut(venues) failed:', expect.stringContaining('nowhere'));
  });

  it('clears a table and lists the file tables without SQLite internals', async () => {
    await db.adapter.put('venues', { id: 'v' });
    await db.adapter.clear('venues');
    expect(await db.raw('SELECT COUNT(*) AS n FROM venues')).toEqual([{ n: 0 }]);
    expect((await db.adapter.getTableNames()).some((name) => name.startsWith('sqlite_'))).toBe(false);
  });
});

describe('internal tables', () => {
  beforeEach(() => db.adapter.open());

  it('appends queue entries with new ids and reads them back in timestamp order with parsed data', async () => {
    const base = { tableName: 'tours', operation: 'update' as const, recordId: 'r', status: 'pending' as const, retryCount: 0, lastError: null, lastKnownServerUpdatedAt: null };
    const late = await db.adapter.addToSyncQueue({ ...base, data: { id: 'r', n: 2 }, timestamp: '2026-01-02T00:00:00.000Z' });
    const early = await db.adapter.put('_sync_queue', { ...base, data: { id: 'r', n: 1 }, timestamp: '2026-01-01T00:00:00.000Z', localId: late });
    expect(early.localId).toBe(late + 1);

    const items = await db.adapter.getPendingSyncItems();
    expect(items.map((i) => i.data)).toEqual([{ id: 'r', n: 1 }, { id: 'r', n: 2 }]);
    await db.adapter.updateSyncQueueItem(late, { status: 'failed', retryCount: 5, lastError: 'boom' });
    expect(await db.adapter.getSyncQueueItemsByStatus('failed')).toMatchObject([{ localId: late, retryCount: 5, lastError: 'boom' }]);
    await db.adapter.removeSyncQueueItem(late);
    expect((await db.adapter.getAllSyncQueueItems()).map((i) => i.localId)).toEqual([early.localId]);
  });

  it('fills queue defaults and keeps a delete entry with null data', async () => {
    const stored = await db.adapter.add('_sync_queue', { tableName: 'tours', operation: 'delete', recordId: 'x', data: null });
    expect(await db.adapter.get('_sync_queue', stored.localId)).toMatchObject({ status: 'pending', retryCount: 0, data: null });
    expect(typeof (await db.adapter.get('_sync_queue', String(stored.localId)))?.timestamp).toBe('string');
  });

  it('stores conflicts by numeric id or a new one, versions as records', async () => {
    const first = await db.adapter.put('_conflicts', { tableName: 'tours', recordId: 'r', localVersion: { a: 1 }, serverVersion: { a: 2 }, detectedAt: 'now' });
    await db.adapter.put('_conflicts', { id: String(first.id), tableName: 'tours', recordId: 'r', localVersion: { a: 3 }, serverVersion: { a: 2 }, detectedAt: 'now' });
    const rows = await db.adapter.toArray('_conflicts');
    expect(rows).toEqual([{ id: first.id, tableName: 'tours', recordId: 'r', localVersion: { a: 3 }, serverVersion: { a: 2 }, detectedAt: 'now' }]);
  });

  it('keeps image bytes and upload data so both come back whole', async () => {
    await expectMediaRowsWhole(db.adapter);
  });

  it('keeps sync meta, auth cache and offline credentials by their keys', async () => {
    await db.adapter.setSyncMeta('tours', { lastSyncedAt: '2026-01-01T00:00:00.000Z' });
    expect(await db.adapter.getSyncMeta('tours')).toEqual({ tableName: 'tours', lastSyncedAt: '2026-01-01T00:00:00.000Z', syncVersion: 0 });
    await db.adapter.put('_auth_cache', { key: 'session', data: { user: { id: 'u' } }, expires_at: null });
    expect(await db.adapter.get('_auth_cache', 'session')).toMatchObject({ data: { user: { id: 'u' } }, created_at: expect.any(String) });
    await db.adapter.put('_offline_credentials', { email: 'a@b.c', passwordHash: 'h', salt: 's', userId: 'u', createdAt: 'c', lastUsedAt: 'l' });
    await db.adapter.remove('_offline_credentials', 'a@b.c');
    expect(await db.adapter.count('_offline_credentials')).toBe(0);
  });
});

describe('write lock', () => {
  beforeEach(() => db.adapter.open());

  it('runs concurrent writes in the order they were asked for', async () => {
    db.service.executed.length = 0;
    await Promise.all(Array.from({ length: 8 }, (_, n) => db.adapter.put('tours', { id: 'same', n })));
    const order = db.service.executed.filter((q) => q.includes('INTO tours'));
    expect(order).toHaveLength(8);
    expect(await db.adapter.get('tours', 'same')).toMatchObject({ n: 7 });
  });

  it('lets transaction work write without waiting for itself, and holds later writers back', async () => {
    const events: string[] = [];
    const inside = db.adapter.transaction(['tours'], 'rw', async (tx) => {
      await tx.put('tours', { id: 't', step: 1 });
      events.push('tx-wrote');
      await tx.put('tours', { id: 't', step: 2 });
      return 'done';
    });
    const outside = db.adapter.put('tours', { id: 't', step: 3 }).then(() => events.push('outside'));
    expect(await inside).toBe('done');
    await outside;
    expect(events).toEqual(['tx-wrote', 'outside']);
    expect(await db.adapter.get('tours', 't')).toMatchObject({ step: 3 });
  });

  it('never lets one hung holder of the write lock block every later write', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const adapter = new SQLiteAdapter(db.service, SQLITE_DATABASE, 50);
    // Work that writes through the adapter itself (not the handed one) waits for the lock it holds.
    const stuck = adapter.transaction(['tours'], 'rw', () => adapter.put('tours', { id: 'inner' }));
    await adapter.put('tours', { id: 'later' });
    await stuck;
    expect((await adapter.toArray('tours')).map((row) => row.id).sort()).toEqual(['inner', 'later']);
    expect(console.warn).toHaveBeenCalledWith('[SQLiteAdapter] A write held the lock for more than 50 ms; letting the next write go');
  });

  it('reopens a closed connection for the next operation', async () => {
    await db.adapter.close();
    await db.adapter.put('artists', { id: 'a', name: 'A' });
    expect(db.adapter.isOpen()).toBe(true);
    expect(await db.adapter.get('artists', 'a')).toMatchObject({ name: 'A' });
  });
});
