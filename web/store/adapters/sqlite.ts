// The desktop store: one SQLite file reached through the shell's SQL service. Data rows keep the record as JSON
// beside a few bookkeeping columns; deletes are soft so that a later put of the same id revives the row.
import {
  ADDED_INTERNAL_COLUMNS,
  SCHEMA_VERSION,
  SCHEMA_VERSION_TABLE,
  SYNC_QUEUE,
  assertIdentifier,
  isDataTable,
  missingColumnStatements,
  sqliteSchemaStatements,
} from '../schema';
import {
  StorageAdapter,
  errorText,
  type LocalChange,
  type PreparedServerRows,
  type QueuedWrite,
  type QueueStatus,
  type StoredRow,
  type SyncQueueEntry,
  type TransactionMode,
} from './contract';
import {
  INTERNAL_LAYOUTS,
  asIntegerKey,
  internalColumnValues,
  internalRowToRecord,
  parseJsonOr,
  toSqlValue,
  type InternalTableLayout,
} from './sqliteInternalTables';
import type { BatchRowResult, BatchStatement, SqlService, SqlValue } from './sqlService';
import { WriteLock } from './writeLock';

export const SQLITE_DATABASE = 'sqlite:tourvane.db';

export const CONNECTION_PRAGMAS = [
  'PRAGMA journal_mode=WAL',
  'PRAGMA busy_timeout=30000',
  'PRAGMA synchronous=NORMAL',
  'PRAGMA cache_size=-64000',
  'PRAGMA temp_store=MEMORY',
  'PRAGMA mmap_size=268435456',
  // Checkpoints (with their sync to disk) every ~40 MB of log rather than every ~4 MB: a full synchronisation
  // of 10,000 records then writes its pages without a checkpoint landing inside its transactions.
  'PRAGMA wal_autocheckpoint=10000',
];

const BUSY_RETRY_DELAY_MS = 100;
/** Rows per call of the SQL service (and per transaction) in bulk writes: the backend's page size. */
export const BULK_PAGE_ROWS = 1000;
/** Longer than any one statement with its busy retries; a holder past it is taken as hung. */
export const WRITE_LOCK_HOLD_LIMIT_MS = 45000;

/** Fields that live in their own columns (or nowhere) rather than in the JSON `data`. */
const NON_DATA_FIELDS = new Set(['id', '_pendingSync', '_lastSyncedUpdatedAt', '_deleted', 'localId']);

/** Record fields kept in a column of their own rather than in the JSON `data` (matched by column). */
const RECORD_COLUMNS: Readonly<Record<string, string>> = {
  id: 'id',
  _pendingSync: '_pending_sync',
  _lastSyncedUpdatedAt: '_last_synced_updated_at',
};

interface DataRow {
  id: string;
  data: string;
  updated_at: string | null;
  _pending_sync: number | null;
  _last_synced_updated_at: string | null;
}

const delay = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function isBusyError(error: unknown): boolean {
  const text = errorText(error);
  return text.includes('database is locked') || text.includes('SQLITE_BUSY');
}

function dataRowToRecord(row: DataRow): StoredRow {
  const fields = parseJsonOr(row.data, {});
  const data = fields && typeof fields === 'object' && !Array.isArray(fields) ? (fields as StoredRow) : {};
  return {
    id: row.id,
    ...data,
    updated_at: row.updated_at ?? data.updated_at ?? null,
    _pendingSync: row._pending_sync === 1,
    _lastSyncedUpdatedAt: row._last_synced_updated_at ?? null,
  };
}

/** One record's write: the statement, its values, and the key column the database assigns (if any). */
interface RowStatement {
  query: string;
  values: SqlValue[];
  assignedKey: string | null;
}

/** A batch ready to send: the statements grouped for the SQL service, where each row's answer is, the encoding. */
interface PreparedBatch {
  groups: BatchStatement[];
  positions: Array<[group: number, row: number] | null>;
  encoded: Uint8Array | undefined;
}

/** One call's worth of row statements, ready to send; null when building it failed (logged). */
type PreparedPage = { statements: Array<RowStatement | null>; batch: PreparedBatch } | null;

/** The record as stored: with the key the database gave it, when it gave one. */
function storedRecord(statement: RowStatement, record: StoredRow, lastInsertId: number): StoredRow {
  return statement.assignedKey ? { ...record, [statement.assignedKey]: lastInsertId } : record;
}

/**
 * A data record's columns, in the order of DATA_COLUMNS; null without `id` (logged). `synced` makes it the
 * synced local copy of a backend row (see syncedLocalCopy) without copying the row first.
 */
function dataRowValues(table: string, record: StoredRow, synced = false): SqlValue[] | null {
  const id = record.id;
  if (id === undefined || id === null || id === '') {
    console.error(`[SQLiteAdapter] put(${table}) failed: no id field`);
    return null;
  }
  const data: StoredRow = {};
  for (const field in record) {
    const value = record[field];
    if (value !== undefined && !NON_DATA_FIELDS.has(field)) data[field] = value;
  }
  const updatedAt = typeof record.updated_at === 'string' && record.updated_at ? record.updated_at : new Date().toISOString();
  const pending = !synced && record._pendingSync === true ? 1 : 0;
  const lastSynced = synced ? (record.updated_at ?? null) : record._lastSyncedUpdatedAt;
  return [String(id), JSON.stringify(data), updatedAt, pending, toSqlValue(lastSynced)];
}

const DATA_COLUMNS = '(id, data, updated_at, _pending_sync, _last_synced_updated_at, _deleted)';

/**
 * The soft delete of a data row by id. A deleted row holds no unsent edit of its own (a delete of it waiting to
 * be sent is in the queue): left pending, it would keep the server's row out for good once the record is
 * there again (restored, or made again).
 */
function softDeleteQuery(table: string): string {
  return `UPDATE ${assertIdentifier(table)} SET _deleted = 1, _pending_sync = 0 WHERE id = ?`;
}

/** Insert or replace of a data record (revived when it was soft-deleted); null without `id` (logged). */
function dataRowStatement(table: string, record: StoredRow): RowStatement | null {
  const values = dataRowValues(table, record);
  if (!values) return null;
  return { query: `INSERT OR REPLACE INTO ${assertIdentifier(table)} ${DATA_COLUMNS} VALUES (?, ?, ?, ?, ?, 0)`, values, assignedKey: null };
}

/**
 * The write of a backend row that tests, in the same statement, what must not be overwritten: a local copy
 * with unsent edits keeps them, and a record whose deletion is queued is neither brought back nor inserted
 * (its `data` becomes NULL, which the NOT NULL column refuses and OR IGNORE skips). Otherwise the row is
 * inserted, or replaces the local copy (reviving it when it was soft-deleted). A row left alone changes
 * nothing, which its answer's count of changed rows shows. (A plain VALUES list: SQLite runs the same test as
 * INSERT ... SELECT ... WHERE NOT EXISTS about four times slower.)
 */
function serverRowStatement(table: string, record: StoredRow): RowStatement | null {
  const values = dataRowValues(table, record, true);
  if (!values) return null;
  values.push(table);
  return { query: serverRowQuery(table), values, assignedKey: null };
}

const serverRowQueries = new Map<string, string>();

/** The statement of serverRowStatement for `table`, built once per table. */
function serverRowQuery(table: string): string {
  let query = serverRowQueries.get(table);
  if (query === undefined) {
    const name = assertIdentifier(table);
    query =
      `INSERT OR IGNORE INTO ${name} ${DATA_COLUMNS} VALUES (?1, CASE WHEN EXISTS (SELECT 1 FROM ${SYNC_QUEUE} ` +
      `WHERE recordId = ?1 AND tableName = ?6 AND operation = 'delete' AND status = 'pending') THEN NULL ELSE ?2 END, ` +
      '?3, ?4, ?5, 0) ON CONFLICT (id) DO UPDATE SET data = excluded.data, updated_at = excluded.updated_at, ' +
      '_pending_sync = excluded._pending_sync, _last_synced_updated_at = excluded._last_synced_updated_at, _deleted = 0 ' +
      `WHERE ${name}._pending_sync IS NOT 1`;
    serverRowQueries.set(table, query);
  }
  return query;
}

/** The update of queue entries by localId (the last value, added by the caller); null when nothing changes. */
async function queueUpdate(changes: Partial<SyncQueueEntry>): Promise<{ query: string; values: SqlValue[] } | null> {
  const layout = INTERNAL_LAYOUTS[SYNC_QUEUE];
  const { localId: _ignored, ...rest } = changes;
  const values = await internalColumnValues({ ...layout, defaults: undefined }, rest as StoredRow);
  const columns = Object.keys(values);
  if (columns.length === 0) return null;
  return {
    query: `UPDATE ${SYNC_QUEUE} SET ${columns.map((column) => `${column} = ?`).join(', ')} WHERE localId = ?`,
    values: columns.map((column) => values[column]),
  };
}

/** SQL for "JSON field equals": the literal path matches the expression indexes of the schema. */
function jsonField(field: string): string {
  return `json_extract(data, '$.${assertIdentifier(field)}')`;
}

export class SQLiteAdapter extends StorageAdapter {
  readonly kind = 'sqlite' as const;
  private readonly lock: WriteLock;
  private opened = false;
  private opening: Promise<void> | null = null;

  constructor(
    private readonly sql: SqlService,
    private readonly database: string = SQLITE_DATABASE,
    lockHoldLimitMs: number = WRITE_LOCK_HOLD_LIMIT_MS,
  ) {
    super();
    this.lock = new WriteLock(lockHoldLimitMs, 'SQLiteAdapter');
  }

  override isOpen(): boolean {
    return this.opened;
  }

  override open(): Promise<void> {
    if (this.opened) return Promise.resolve();
    if (!this.opening) {
      this.opening = this.openNow().finally(() => {
        this.opening = null;
      });
    }
    return this.opening;
  }

  private async openNow(): Promise<void> {
    try {
      await this.sql.load(this.database);
      this.opened = true;
      await this.applyPragmas();
      await this.applySchema();
    } catch (error) {
      console.error('[SQLiteAdapter] Failed to open database:', errorText(error));
      this.opened = false;
      throw error;
    }
  }

  private async applyPragmas(): Promise<void> {
    try {
      for (const pragma of CONNECTION_PRAGMAS) await this.sql.execute(this.database, pragma, []);
    } catch (error) {
      console.warn('[SQLiteAdapter] Failed to apply PRAGMA settings:', errorText(error));
    }
  }

  private async readSchemaVersion(): Promise<number> {
    try {
      const rows = await this.sql.select<{ value: number }>(
        this.database,
        `SELECT value FROM ${SCHEMA_VERSION_TABLE} WHERE key = ?`,
        ['version'],
      );
      return rows.length > 0 ? Number(rows[0].value) || 0 : 0;
    } catch {
      return 0;
    }
  }

  private async applySchema(): Promise<void> {
    const version = await this.readSchemaVersion();
    if (version < SCHEMA_VERSION) {
      console.info(`[SQLiteAdapter] Migrating schema from v${version} to v${SCHEMA_VERSION}`);
    } else {
      console.info(`[SQLiteAdapter] Reconciling schema (version ${version}) — ensuring all tables exist`);
    }
    for (const statement of sqliteSchemaStatements()) await this.runSchemaStatement(statement);
    for (const table of Object.keys(ADDED_INTERNAL_COLUMNS)) {
      for (const statement of missingColumnStatements(table, await this.columnsOf(table))) {
        await this.runSchemaStatement(statement);
      }
    }
    if (version < SCHEMA_VERSION) {
      await this.sql.execute(
        this.database,
        `INSERT OR REPLACE INTO ${SCHEMA_VERSION_TABLE} (key, value) VALUES (?, ?)`,
        ['version', SCHEMA_VERSION],
      );
    }
  }

  /** One schema statement; a failure is logged (silently when the object already exists) and the next runs. */
  private async runSchemaStatement(statement: string): Promise<void> {
    try {
      await this.sql.execute(this.database, statement, []);
    } catch (error) {
      const text = errorText(error);
      if (!text.includes('already exists')) console.error('[SQLiteAdapter] Schema statement failed:', text);
    }
  }

  private async columnsOf(table: string): Promise<Set<string>> {
    try {
      const rows = await this.sql.select<{ name: string }>(this.database, `PRAGMA table_info(${assertIdentifier(table)})`, []);
      return new Set(rows.map((row) => row.name));
    } catch (error) {
      console.error(`[SQLiteAdapter] Reading the columns of ${table} failed:`, errorText(error));
      // Unknown: add nothing rather than fail the open on "duplicate column".
      return new Set(Object.keys(ADDED_INTERNAL_COLUMNS[table]));
    }
  }

  override async close(): Promise<void> {
    if (!this.opened) return;
    this.opened = false;
    try {
      await this.sql.close(this.database);
    } catch (error) {
      console.warn('[SQLiteAdapter] Close failed:', errorText(error));
    }
  }

  /** Raw statement for callers that need SQL the adapter does not offer. */
  async execute(query: string, values: SqlValue[] = []): Promise<[number, number]> {
    await this.open();
    return this.sql.execute(this.database, query, values);
  }

  async select<T = Record<string, unknown>>(query: string, values: SqlValue[] = []): Promise<T[]> {
    await this.open();
    return this.sql.select<T>(this.database, query, values);
  }

  // ---- reads (no lock: WAL readers see committed rows) ----

  override async get(table: string, key: unknown): Promise<StoredRow | null> {
    try {
      if (isDataTable(table)) {
        const rows = await this.select<DataRow>(`SELECT * FROM ${assertIdentifier(table)} WHERE id = ? AND _deleted = 0`, [
          toSqlValue(key),
        ]);
        return rows.length > 0 ? dataRowToRecord(rows[0]) : null;
      }
      const layout = this.layoutOf(table);
      const rows = await this.select(`SELECT * FROM ${table} WHERE ${layout.key} = ?`, [this.keyValue(layout, key)]);
      return rows.length > 0 ? internalRowToRecord(layout, rows[0]) : null;
    } catch (error) {
      console.error(`[SQLiteAdapter] get(${table}) failed:`, errorText(error));
      return null;
    }
  }

  override async toArray(table: string): Promise<StoredRow[]> {
    try {
      return await this.selectRecords(table, '', []);
    } catch (error) {
      console.error(`[SQLiteAdapter] toArray(${table}) failed:`, errorText(error));
      return [];
    }
  }

  override async count(table: string): Promise<number> {
    try {
      const live = isDataTable(table) ? ' WHERE _deleted = 0' : '';
      this.checkTable(table);
      const rows = await this.select<{ n: number }>(`SELECT COUNT(*) AS n FROM ${table}${live}`);
      return Number(rows[0]?.n ?? 0);
    } catch (error) {
      console.error(`[SQLiteAdapter] count(${table}) failed:`, errorText(error));
      return 0;
    }
  }

  override where(table: string, field: string, value: unknown): Promise<StoredRow[]> {
    return this.whereMultiple(table, { [field]: value });
  }

  override async whereMultiple(table: string, conditions: Record<string, unknown>): Promise<StoredRow[]> {
    try {
      const clauses: string[] = [];
      const values: SqlValue[] = [];
      for (const [field, value] of Object.entries(conditions)) {
        const column = this.columnExpression(table, field);
        if (value === null || value === undefined) {
          clauses.push(`${column} IS NULL`);
        } else {
          clauses.push(`${column} = ?`);
          values.push(toSqlValue(value));
        }
      }
      return await this.selectRecords(table, clauses.join(' AND '), values);
    } catch (error) {
      console.error(`[SQLiteAdapter] where(${table}) failed:`, errorText(error));
      return [];
    }
  }

  override async filter(table: string, predicate: (row: StoredRow) => boolean): Promise<StoredRow[]> {
    return (await this.toArray(table)).filter(predicate);
  }

  override async fieldsStartingWith(table: string, fields: string[], prefix: string): Promise<Array<Record<string, unknown>>> {
    if (!isDataTable(table) || fields.length === 0) return super.fieldsStartingWith(table, fields, prefix);
    const columns = fields.map((field) => `${this.columnExpression(table, field)} AS ${assertIdentifier(field)}`);
    const starts = fields.map((field) => `substr(${this.columnExpression(table, field)}, 1, length(?)) = ?`);
    return this.select(
      `SELECT ${columns.join(', ')} FROM ${assertIdentifier(table)} WHERE _deleted = 0 AND (${starts.join(' OR ')})`,
      fields.flatMap(() => [prefix, prefix]),
    );
  }

  override async getVersion(): Promise<number> {
    await this.open();
    return this.readSchemaVersion();
  }

  override async tableExists(table: string): Promise<boolean> {
    try {
      const rows = await this.select(`SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?`, [table]);
      return rows.length > 0;
    } catch {
      return false;
    }
  }

  override async getTableNames(): Promise<string[]> {
    try {
      const rows = await this.select<{ name: string }>(
        `SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name`,
      );
      return rows.map((row) => row.name);
    } catch (error) {
      console.error('[SQLiteAdapter] getTableNames failed:', errorText(error));
      return [];
    }
  }

  override async getPendingSyncItems(): Promise<SyncQueueEntry[]> {
    return this.getSyncQueueItemsByStatus('pending');
  }

  override async getSyncQueueItemsByStatus(status: QueueStatus): Promise<SyncQueueEntry[]> {
    return this.queueRows('WHERE status = ?', [status]);
  }

  override async getAllSyncQueueItems(): Promise<SyncQueueEntry[]> {
    return this.queueRows('', []);
  }

  private async queueRows(where: string, values: SqlValue[]): Promise<SyncQueueEntry[]> {
    try {
      const rows = await this.select(`SELECT * FROM ${SYNC_QUEUE} ${where} ORDER BY timestamp ASC, localId ASC`, values);
      const layout = INTERNAL_LAYOUTS[SYNC_QUEUE];
      return rows.map((row) => internalRowToRecord(layout, row) as unknown as SyncQueueEntry);
    } catch (error) {
      console.error('[SQLiteAdapter] Reading the sync queue failed:', errorText(error));
      return [];
    }
  }

  // ---- writes (under the FIFO write lock) ----

  override put(table: string, record: StoredRow): Promise<StoredRow> {
    return this.lock.run(() => this.putNow(table, record));
  }

  override add(table: string, record: StoredRow): Promise<StoredRow> {
    return this.put(table, record);
  }

  override remove(table: string, key: unknown): Promise<void> {
    return this.lock.run(() => this.removeNow(table, key));
  }

  override bulkPut(table: string, records: StoredRow[]): Promise<StoredRow[]> {
    return this.lock.run(() => this.bulkPutNow(table, records));
  }

  override bulkDelete(table: string, keys: unknown[]): Promise<void> {
    return this.lock.run(() => this.bulkDeleteNow(table, keys));
  }

  override putServerRows(table: string, rows: StoredRow[]): Promise<number> {
    if (!isDataTable(table)) return super.putServerRows(table, rows);
    const write = this.preparedServerWrite(table, rows);
    return this.lock.run(write);
  }

  /** The statements and their encoding are built now, outside the lock; `write` sends them under it. */
  override prepareServerRows(table: string, rows: StoredRow[]): PreparedServerRows {
    if (!isDataTable(table)) return super.prepareServerRows(table, rows);
    const write = this.preparedServerWrite(table, rows);
    return { write: () => this.lock.run(write) };
  }

  override clear(table: string): Promise<void> {
    return this.lock.run(() => this.clearNow(table));
  }

  override transaction<T>(_tables: string[], _mode: TransactionMode, work: (adapter: StorageAdapter) => Promise<T>): Promise<T> {
    return this.lock.run(() => work(this.heldLockView()));
  }

  override async addToSyncQueue(entry: SyncQueueEntry): Promise<number> {
    const stored = await this.lock.run(() => this.writeRow(SYNC_QUEUE, entry as unknown as StoredRow));
    return Number(stored.localId);
  }

  /**
   * Each local change and its queue entry in one transaction (one call of the SQL service per page of writes):
   * a stop in between leaves both or neither. A change that fails alone is logged as a failed put is; an entry
   * that fails alone is written once more, and its failure thrown.
   */
  override writeQueued(writes: QueuedWrite[]): Promise<number[]> {
    return this.lock.run(() => this.writeQueuedNow(writes));
  }

  private async writeQueuedNow(writes: QueuedWrite[]): Promise<number[]> {
    const localIds: number[] = [];
    const perPage = BULK_PAGE_ROWS / 2;
    for (let start = 0; start < writes.length; start += perPage) {
      const page = writes.slice(start, start + perPage);
      const changes = page.map(({ change }) => (change ? this.changeStatement(change) : null));
      const entries = await Promise.all(page.map(({ entry }) => this.rowStatement(SYNC_QUEUE, entry as unknown as StoredRow)));
      const results = await this.runBatch('writeQueued', [...changes, ...entries]);
      if (!results) throw new Error('The local write and its queue entry were not stored');
      for (const [index, { change, entry }] of page.entries()) {
        const changed = results[index];
        if (typeof changed === 'string') console.error(`[SQLiteAdapter] put(${change?.table}) failed:`, changed);
        const queued = results[page.length + index];
        localIds.push(Array.isArray(queued) ? queued[1] : Number((await this.writeRow(SYNC_QUEUE, entry as unknown as StoredRow)).localId));
      }
    }
    return localIds;
  }

  /** The statement of one local change: a data record written or soft-deleted; null when it cannot be (logged). */
  private changeStatement(change: LocalChange): RowStatement | null {
    if ('put' in change) return dataRowStatement(change.table, change.put);
    if (!isDataTable(change.table)) {
      const layout = this.layoutOf(change.table);
      return { query: `DELETE FROM ${change.table} WHERE ${layout.key} = ?`, values: [this.keyValue(layout, change.remove)], assignedKey: null };
    }
    return { query: softDeleteQuery(change.table), values: [toSqlValue(change.remove)], assignedKey: null };
  }

  override updateSyncQueueItem(localId: number, changes: Partial<SyncQueueEntry>): Promise<void> {
    return this.lock.run(() => this.updateQueueNow(localId, changes));
  }

  override removeSyncQueueItem(localId: number): Promise<void> {
    return this.lock.run(() => this.removeNow(SYNC_QUEUE, localId));
  }

  override updateSyncQueueItems(localIds: number[], changes: Partial<SyncQueueEntry>): Promise<void> {
    return this.lock.run(() => this.updateQueueItemsNow(localIds, changes));
  }

  override removeSyncQueueItems(localIds: number[]): Promise<void> {
    return this.lock.run(() => this.bulkDeleteNow(SYNC_QUEUE, localIds));
  }

  override async getMany(table: string, ids: unknown[]): Promise<StoredRow[]> {
    const found: StoredRow[] = [];
    try {
      for (let start = 0; start < ids.length; start += BULK_PAGE_ROWS) {
        const page = ids.slice(start, start + BULK_PAGE_ROWS);
        const layout = isDataTable(table) ? null : this.layoutOf(table);
        const values = page.map((id) => (layout ? this.keyValue(layout, id) : toSqlValue(id)));
        found.push(...(await this.selectRecords(table, `${layout?.key ?? 'id'} IN (${page.map(() => '?').join(', ')})`, values)));
      }
    } catch (error) {
      console.error(`[SQLiteAdapter] getMany(${table}) failed:`, errorText(error));
    }
    return found;
  }

  /**
   * The adapter as seen by work that already holds the write lock: its writes skip the lock, which would
   * otherwise wait for the very work that holds it.
   */
  private heldLockView(): StorageAdapter {
    const view = Object.create(this) as SQLiteAdapter;
    Object.assign(view, {
      put: (table: string, record: StoredRow) => this.putNow(table, record),
      add: (table: string, record: StoredRow) => this.putNow(table, record),
      remove: (table: string, key: unknown) => this.removeNow(table, key),
      bulkPut: (table: string, records: StoredRow[]) => this.bulkPutNow(table, records),
      bulkDelete: (table: string, keys: unknown[]) => this.bulkDeleteNow(table, keys),
      putServerRows: (table: string, rows: StoredRow[]) =>
        isDataTable(table) ? this.preparedServerWrite(table, rows)() : StorageAdapter.prototype.putServerRows.call(view, table, rows),
      prepareServerRows: (table: string, rows: StoredRow[]) => ({ write: () => view.putServerRows(table, rows) }),
      clear: (table: string) => this.clearNow(table),
      transaction: <T>(_t: string[], _m: TransactionMode, work: (adapter: StorageAdapter) => Promise<T>) => work(view),
      addToSyncQueue: async (entry: SyncQueueEntry) =>
        Number((await this.writeRow(SYNC_QUEUE, entry as unknown as StoredRow)).localId),
      writeQueued: (writes: QueuedWrite[]) => this.writeQueuedNow(writes),
      updateSyncQueueItem: (localId: number, changes: Partial<SyncQueueEntry>) => this.updateQueueNow(localId, changes),
      updateSyncQueueItems: (localIds: number[], changes: Partial<SyncQueueEntry>) => this.updateQueueItemsNow(localIds, changes),
      removeSyncQueueItem: (localId: number) => this.removeNow(SYNC_QUEUE, localId),
      removeSyncQueueItems: (localIds: number[]) => this.bulkDeleteNow(SYNC_QUEUE, localIds),
    });
    return view;
  }

  private async putNow(table: string, record: StoredRow): Promise<StoredRow> {
    try {
      return await this.writeRow(table, record);
    } catch (error) {
      console.error(`[SQLiteAdapter] put(${table}) failed:`, errorText(error));
      return record;
    }
  }

  /** Writes one row and answers the stored record; throws so that callers can tell a failure. */
  private async writeRow(table: string, record: StoredRow): Promise<StoredRow> {
    const statement = await this.rowStatement(table, record);
    if (!statement) return record;
    const [, lastInsertId] = await this.execute(statement.query, statement.values);
    return storedRecord(statement, record, lastInsertId);
  }

  /**
   * The statement that writes one record: insert or replace by its key (an auto-increment table without a key
   * gets a fresh one). Null for a data record without `id`, which is never stored.
   */
  private async rowStatement(table: string, record: StoredRow): Promise<RowStatement | null> {
    if (isDataTable(table)) return dataRowStatement(table, record);
    const layout = this.layoutOf(table);
    const values = await internalColumnValues(layout, record);
    // The queue is append-only through put: an entry always gets a fresh localId.
    if (table === SYNC_QUEUE) delete values.localId;
    const columns = Object.keys(values);
    const assignsKey = layout.autoIncrement === true && !columns.includes(layout.key);
    const verb = assignsKey ? 'INSERT' : 'INSERT OR REPLACE';
    return {
      query: `${verb} INTO ${table} (${columns.join(', ')}) VALUES (${columns.map(() => '?').join(', ')})`,
      values: columns.map((column) => values[column]),
      assignedKey: assignsKey ? layout.key : null,
    };
  }

  private async removeNow(table: string, key: unknown): Promise<void> {
    try {
      if (isDataTable(table)) {
        await this.execute(softDeleteQuery(table), [toSqlValue(key)]);
        return;
      }
      const layout = this.layoutOf(table);
      await this.execute(`DELETE FROM ${table} WHERE ${layout.key} = ?`, [this.keyValue(layout, key)]);
    } catch (error) {
      console.error(`[SQLiteAdapter] remove(${table}) failed:`, errorText(error));
    }
  }

  /** Writes the records (see writeInPages); answers every record, as stored or (when it failed) unchanged. */
  private async bulkPutNow(table: string, records: StoredRow[]): Promise<StoredRow[]> {
    const stored = [...records];
    await this.writeInPages(
      `bulkPut(${table})`,
      records,
      (record) => this.rowStatement(table, record),
      (index, statement, [, lastInsertId]) => {
        stored[index] = storedRecord(statement, records[index], lastInsertId);
      },
    );
    return stored;
  }

  /**
   * Backend rows written with the test inside each row's statement: the pages' statements are built at once,
   * the answer sends them (the caller holds the lock) and answers how many rows were written.
   */
  private preparedServerWrite(table: string, rows: StoredRow[]): () => Promise<number> {
    const what = `putServerRows(${table})`;
    const pages: PreparedPage[] = [];
    for (let start = 0; start < rows.length; start += BULK_PAGE_ROWS) {
      pages.push(this.preparePage(what, () => rows.slice(start, start + BULK_PAGE_ROWS).map((row) => serverRowStatement(table, row))));
    }
    return async () => {
      let written = 0;
      await this.sendPages(what, rows.length, (start) => Promise.resolve(pages[start / BULK_PAGE_ROWS]), (_index, _statement, [changed]) => {
        written += changed;
      });
      return written;
    };
  }

  /**
   * Writes the records a page at a time, each page in one call of the SQL service and one transaction (see
   * sendPages); the next page's statements are built while the shell writes the page before it.
   */
  private writeInPages(
    what: string,
    records: StoredRow[],
    statementOf: (record: StoredRow) => Promise<RowStatement | null>,
    written: (index: number, statement: RowStatement, result: [number, number]) => void,
  ): Promise<void> {
    const pageAt = async (start: number): Promise<PreparedPage> => {
      try {
        const statements = await Promise.all(records.slice(start, start + BULK_PAGE_ROWS).map(statementOf));
        return this.preparePage(what, () => statements);
      } catch (error) {
        console.error(`[SQLiteAdapter] ${what} failed:`, errorText(error));
        return null;
      }
    };
    return this.sendPages(what, records.length, pageAt, written);
  }

  /** A page's statements grouped and encoded for the SQL service; null when building them failed (logged). */
  private preparePage(what: string, statementsOf: () => Array<RowStatement | null>): PreparedPage {
    try {
      const statements = statementsOf();
      return { statements, batch: this.prepareBatch(statements) };
    } catch (error) {
      console.error(`[SQLiteAdapter] ${what} failed:`, errorText(error));
      return null;
    }
  }

  /**
   * Sends `count` records' pages (each from `pageAt`, by its first record's index) one after another, each in
   * one call of the SQL service and one transaction. A page the busy database refused is tried once more after
   * a moment; a record that fails alone is logged and the others stay written; `written` hears of each record
   * written, by its index. The next page is asked for while the page before it is written.
   */
  private async sendPages(
    what: string,
    count: number,
    pageAt: (start: number) => Promise<PreparedPage>,
    written: (index: number, statement: RowStatement, result: [number, number]) => void,
  ): Promise<void> {
    let next = count > 0 ? pageAt(0) : null;
    for (let start = 0; next; start += BULK_PAGE_ROWS) {
      const page = await next;
      const writing = page ? this.sendBatch(what, page.batch) : null;
      const following = start + BULK_PAGE_ROWS;
      next = following < count ? pageAt(following) : null;
      const results = await writing;
      page?.statements.forEach((statement, index) => {
        const result = results?.[index];
        if (!statement || result === undefined) return;
        if (typeof result === 'string') console.error(`[SQLiteAdapter] ${what} record failed:`, result);
        else written(start + index, statement, result);
      });
    }
  }

  /** Soft-deletes data rows (internal tables: deletes by key), in pages of one transaction each. */
  private async bulkDeleteNow(table: string, keys: unknown[]): Promise<void> {
    let query: string;
    let keyOf: (key: unknown) => SqlValue;
    try {
      if (isDataTable(table)) {
        query = softDeleteQuery(table);
        keyOf = toSqlValue;
      } else {
        const layout = this.layoutOf(table);
        query = `DELETE FROM ${table} WHERE ${layout.key} = ?`;
        keyOf = (key) => this.keyValue(layout, key);
      }
    } catch (error) {
      console.error(`[SQLiteAdapter] bulkDelete(${table}) failed:`, errorText(error));
      return;
    }
    for (let start = 0; start < keys.length; start += BULK_PAGE_ROWS) {
      const page = keys.slice(start, start + BULK_PAGE_ROWS).map((key) => ({ query, values: [keyOf(key)], assignedKey: null }));
      const results = await this.runBatch(`bulkDelete(${table})`, page);
      results?.forEach((result) => {
        if (typeof result === 'string') console.error(`[SQLiteAdapter] bulkDelete(${table}) key failed:`, result);
      });
    }
  }

  /**
   * Runs row statements (nulls are skipped) as one batch: consecutive rows of the same statement share one
   * prepared statement. Answers one result per given row (undefined for a skipped one), or null when the whole
   * batch failed (logged).
   */
  private runBatch(what: string, rows: Array<RowStatement | null>): Promise<Array<BatchRowResult | undefined> | null> {
    return this.sendBatch(what, this.prepareBatch(rows));
  }

  /** Groups the row statements for the SQL service and encodes them, ready to send. */
  private prepareBatch(rows: Array<RowStatement | null>): PreparedBatch {
    const groups: BatchStatement[] = [];
    const positions: Array<[group: number, row: number] | null> = [];
    for (const row of rows) {
      if (!row) {
        positions.push(null);
        continue;
      }
      let group = groups[groups.length - 1];
      if (!group || group.query !== row.query) {
        group = { query: row.query, rows: [] };
        groups.push(group);
      }
      positions.push([groups.length - 1, group.rows.length]);
      group.rows.push(row.values);
    }
    const encoded = groups.length > 0 ? this.sql.encodeBatch?.(this.database, groups) : undefined;
    return { groups, positions, encoded };
  }

  private async sendBatch(what: string, batch: PreparedBatch): Promise<Array<BatchRowResult | undefined> | null> {
    const { groups, positions } = batch;
    if (groups.length === 0) return positions.map(() => undefined);
    const answer = await this.executeBatchWithBusyRetry(what, batch);
    if (!answer) return null;
    return positions.map((position) => (position ? answer[position[0]]?.[position[1]] : undefined));
  }

  /** Sends the batch at once when the store is open (so work that follows overlaps the write), else after opening. */
  private async executeBatchWithBusyRetry(what: string, batch: PreparedBatch): Promise<BatchRowResult[][] | null> {
    const send = () => this.sql.executeBatch(this.database, batch.groups, batch.encoded);
    try {
      const first = this.opened ? send() : this.open().then(send);
      try {
        return await first;
      } catch (error) {
        if (!isBusyError(error)) throw error;
        await delay(BUSY_RETRY_DELAY_MS);
        return await send();
      }
    } catch (error) {
      console.error(`[SQLiteAdapter] ${what} failed:`, errorText(error));
      return null;
    }
  }

  private async clearNow(table: string): Promise<void> {
    try {
      this.checkTable(table);
      await this.execute(`DELETE FROM ${table}`);
    } catch (error) {
      console.error(`[SQLiteAdapter] clear(${table}) failed:`, errorText(error));
    }
  }

  private async updateQueueNow(localId: number, changes: Partial<SyncQueueEntry>): Promise<void> {
    try {
      const update = await queueUpdate(changes);
      if (update) await this.execute(update.query, [...update.values, localId]);
    } catch (error) {
      console.error('[SQLiteAdapter] updateSyncQueueItem failed:', errorText(error));
    }
  }

  private async updateQueueItemsNow(localIds: number[], changes: Partial<SyncQueueEntry>): Promise<void> {
    let update: { query: string; values: SqlValue[] } | null;
    try {
      update = await queueUpdate(changes);
    } catch (error) {
      console.error('[SQLiteAdapter] updateSyncQueueItems failed:', errorText(error));
      return;
    }
    if (!update) return;
    for (let start = 0; start < localIds.length; start += BULK_PAGE_ROWS) {
      const rows = localIds
        .slice(start, start + BULK_PAGE_ROWS)
        .map((localId) => ({ query: update.query, values: [...update.values, localId], assignedKey: null }));
      const results = await this.runBatch('updateSyncQueueItems', rows);
      results?.forEach((result) => {
        if (typeof result === 'string') console.error('[SQLiteAdapter] updateSyncQueueItems entry failed:', result);
      });
    }
  }

  // ---- helpers ----

  private async selectRecords(table: string, where: string, values: SqlValue[]): Promise<StoredRow[]> {
    if (isDataTable(table)) {
      const condition = where ? `_deleted = 0 AND ${where}` : '_deleted = 0';
      const rows = await this.select<DataRow>(`SELECT * FROM ${assertIdentifier(table)} WHERE ${condition}`, values);
      return rows.map(dataRowToRecord);
    }
    const layout = this.layoutOf(table);
    const rows = await this.select(`SELECT * FROM ${table}${where ? ` WHERE ${where}` : ''}`, values);
    return rows.map((row) => internalRowToRecord(layout, row));
  }

  private columnExpression(table: string, field: string): string {
    if (isDataTable(table)) return RECORD_COLUMNS[field] ?? jsonField(field);
    const layout = this.layoutOf(table);
    if (!(field in layout.columns)) throw new Error(`Unknown column ${JSON.stringify(field)} of ${table}`);
    return field;
  }

  private layoutOf(table: string): InternalTableLayout {
    const layout = INTERNAL_LAYOUTS[table];
    if (!layout) throw new Error(`Table ${JSON.stringify(table)} not in schema`);
    return layout;
  }

  private checkTable(table: string): void {
    if (!isDataTable(table)) this.layoutOf(table);
  }

  private keyValue(layout: InternalTableLayout, key: unknown): SqlValue {
    return layout.autoIncrement ? (asIntegerKey(key) ?? toSqlValue(key)) : toSqlValue(key);
  }
}
