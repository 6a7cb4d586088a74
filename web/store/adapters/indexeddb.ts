// The browser store behind the adapter contract. Records are stored whole (local-only fields included); a
// delete removes the row. A table the database does not have answers an empty result instead of throwing.
import type Dexie from 'dexie';
import type { Table } from 'dexie';
import { isBinaryLike, toBytes } from '../bytes';
import { isLive } from '../records';
import { AUTO_INCREMENT_TABLES, IMAGE_CACHE, SYNC_QUEUE, isDataTable } from '../schema';
import {
  StorageAdapter,
  errorText,
  keepsLocalCopy,
  syncedLocalCopy,
  type QueuedWrite,
  type QueueStatus,
  type StoredRow,
  type SyncQueueEntry,
  type TransactionMode,
} from './contract';
import { asIntegerKey } from './sqliteInternalTables';
import { WriteLock } from './writeLock';

type AnyTable = Table<StoredRow, unknown>;

function byTimestamp(a: SyncQueueEntry, b: SyncQueueEntry): number {
  if (a.timestamp !== b.timestamp) return a.timestamp < b.timestamp ? -1 : 1;
  return (a.localId ?? 0) - (b.localId ?? 0);
}

export class IndexedDBAdapter extends StorageAdapter {
  readonly kind = 'indexeddb' as const;
  private readonly transactions = new WriteLock();

  constructor(readonly db: Dexie) {
    super();
  }

  override async open(): Promise<void> {
    if (!this.db.isOpen()) await this.db.open();
  }

  override async close(): Promise<void> {
    this.db.close();
  }

  override isOpen(): boolean {
    return this.db.isOpen();
  }

  private tableOf(table: string): AnyTable | null {
    const found = this.db.tables.find((candidate) => candidate.name === table);
    if (!found) {
      console.warn(`[IndexedDBAdapter] Table ${table} not found`);
      return null;
    }
    return found as AnyTable;
  }

  private key(table: string, key: unknown): unknown {
    return AUTO_INCREMENT_TABLES.has(table) ? (asIntegerKey(key) ?? key) : key;
  }

  /** Image bytes are kept as a Uint8Array, whatever form they arrive in, so both stores answer alike. */
  private async normalise(table: string, record: StoredRow): Promise<StoredRow> {
    if (table === IMAGE_CACHE && isBinaryLike(record.data) && !(record.data instanceof Uint8Array)) {
      return { ...record, data: await toBytes(record.data) };
    }
    return record;
  }

  /** A data record without `id` is never stored: logged, and true. */
  private lacksId(table: string, record: StoredRow): boolean {
    if (!isDataTable(table) || (record.id !== undefined && record.id !== null && record.id !== '')) return false;
    console.error(`[IndexedDBAdapter] put(${table}) failed: no id field`);
    return true;
  }

  override async get(table: string, key: unknown): Promise<StoredRow | null> {
    const store = this.tableOf(table);
    if (!store) return null;
    try {
      const row = await store.get(this.key(table, key) as never);
      return row && (!isDataTable(table) || isLive(row)) ? row : null;
    } catch (error) {
      console.error(`[IndexedDBAdapter] get(${table}) failed:`, errorText(error));
      return null;
    }
  }

  override async put(table: string, record: StoredRow): Promise<StoredRow> {
    const store = this.tableOf(table);
    if (!store) return record;
    try {
      if (this.lacksId(table, record)) return record;
      const row = { ...(await this.normalise(table, record)) };
      if (AUTO_INCREMENT_TABLES.has(table)) {
        // Like the desktop store: a numeric key (or digit text) replaces that row, anything else gets a new key.
        const keyName = store.schema.primKey.name;
        const key = asIntegerKey(row[keyName]);
        if (key === null) delete row[keyName];
        else row[keyName] = key;
      }
      if (table === SYNC_QUEUE) {
        // The queue is append-only through put: an entry always gets a fresh localId.
        const { localId: _dropped, ...entry } = row;
        const localId = await store.add(entry);
        return { ...entry, localId };
      }
      const key = await store.put(row);
      if (AUTO_INCREMENT_TABLES.has(table)) return { ...row, [store.schema.primKey.name]: key };
      return row;
    } catch (error) {
      console.error(`[IndexedDBAdapter] put(${table}) failed:`, errorText(error));
      return record;
    }
  }

  override add(table: string, record: StoredRow): Promise<StoredRow> {
    return this.put(table, record);
  }

  override async remove(table: string, key: unknown): Promise<void> {
    const store = this.tableOf(table);
    if (!store) return;
    try {
      await store.delete(this.key(table, key) as never);
    } catch (error) {
      console.error(`[IndexedDBAdapter] remove(${table}) failed:`, errorText(error));
    }
  }

  /**
   * One IndexedDB write for all the rows: a transaction a row made a page of thousands of rows (a user list, a
   * pull) take tens of seconds. Tables whose keys the store hands out, and the append-only queue, keep the rules
   * of `put` row by row. A row the store refuses is logged; the others are stored.
   */
  override async bulkPut(table: string, records: StoredRow[]): Promise<StoredRow[]> {
    const store = this.tableOf(table);
    if (!store) return records;
    if (AUTO_INCREMENT_TABLES.has(table) || table === SYNC_QUEUE) {
      const stored: StoredRow[] = [];
      for (const record of records) stored.push(await this.put(table, record));
      return stored;
    }
    const answered: StoredRow[] = [];
    const rows: StoredRow[] = [];
    for (const record of records) {
      if (this.lacksId(table, record)) {
        answered.push(record);
        continue;
      }
      const row = { ...(await this.normalise(table, record)) };
      rows.push(row);
      answered.push(row);
    }
    if (rows.length === 0) return answered;
    try {
      await store.bulkPut(rows);
    } catch (error) {
      // A row the database refuses can stop the rest of the write: the rows go again one by one, in order, so
      // every other row lands and the refused one is logged on its own.
      console.error(`[IndexedDBAdapter] bulkPut(${table}) failed:`, errorText(error));
      for (const row of rows) await this.put(table, row);
    }
    return answered;
  }

  /**
   * The test and the write in one IndexedDB transaction over the table and the queue: a write of this device
   * (an edit, a delete queued) lands wholly before or wholly after it, never between the test and the write.
   */
  override async putServerRows(table: string, rows: StoredRow[]): Promise<number> {
    const store = this.tableOf(table);
    const queue = this.tableOf(SYNC_QUEUE);
    if (!isDataTable(table) || !store || !queue) return super.putServerRows(table, rows);
    const candidates = rows.filter((row) => !this.lacksId(table, row));
    if (candidates.length === 0) return 0;
    try {
      return await this.db.transaction('rw', [store, queue], async () => {
        const [locals, queued] = await Promise.all([
          store.bulkGet(candidates.map((row) => row.id) as never[]),
          queue.filter((entry) => entry.status === 'pending' && entry.tableName === table && entry.operation === 'delete').toArray(),
        ]);
        const deleteQueued = new Set(queued.map((entry) => String(entry.recordId)));
        const accepted = candidates.filter((row, index) => {
          const local = locals[index];
          return !deleteQueued.has(String(row.id)) && !keepsLocalCopy(local && isLive(local) ? local : null);
        });
        if (accepted.length > 0) await store.bulkPut(accepted.map(syncedLocalCopy));
        return accepted.length;
      });
    } catch (error) {
      console.error(`[IndexedDBAdapter] putServerRows(${table}) failed:`, errorText(error));
      return 0;
    }
  }

  override async bulkDelete(table: string, keys: unknown[]): Promise<void> {
    const store = this.tableOf(table);
    if (!store) return;
    try {
      await store.bulkDelete(keys.map((key) => this.key(table, key)) as never[]);
    } catch (error) {
      console.error(`[IndexedDBAdapter] bulkDelete(${table}) failed:`, errorText(error));
    }
  }

  override async toArray(table: string): Promise<StoredRow[]> {
    const store = this.tableOf(table);
    if (!store) return [];
    try {
      const rows = await store.toArray();
      return isDataTable(table) ? rows.filter(isLive) : rows;
    } catch (error) {
      console.error(`[IndexedDBAdapter] toArray(${table}) failed:`, errorText(error));
      return [];
    }
  }

  override where(table: string, field: string, value: unknown): Promise<StoredRow[]> {
    return this.whereMultiple(table, { [field]: value });
  }

  override async whereMultiple(table: string, conditions: Record<string, unknown>): Promise<StoredRow[]> {
    const entries = Object.entries(conditions);
    return this.filter(table, (row) =>
      entries.every(([field, value]) =>
        value === null || value === undefined ? row[field] === null || row[field] === undefined : row[field] === value,
      ),
    );
  }

  override async filter(table: string, predicate: (row: StoredRow) => boolean): Promise<StoredRow[]> {
    return (await this.toArray(table)).filter(predicate);
  }

  override async count(table: string): Promise<number> {
    const store = this.tableOf(table);
    if (!store) return 0;
    try {
      return isDataTable(table) ? await store.filter(isLive).count() : await store.count();
    } catch (error) {
      console.error(`[IndexedDBAdapter] count(${table}) failed:`, errorText(error));
      return 0;
    }
  }

  override async clear(table: string): Promise<void> {
    const store = this.tableOf(table);
    if (!store) return;
    try {
      await store.clear();
    } catch (error) {
      console.error(`[IndexedDBAdapter] clear(${table}) failed:`, errorText(error));
    }
  }

  /**
   * Runs the work with this adapter, one transaction-work at a time. Not an IndexedDB transaction: one of
   * those commits as soon as the work awaits anything but the database (a fetch, a timer, a Blob read), and
   * the work then fails half-done.
   */
  override transaction<T>(_tables: string[], _mode: TransactionMode, work: (adapter: StorageAdapter) => Promise<T>): Promise<T> {
    return this.transactions.run(() => work(this));
  }

  override async getVersion(): Promise<number> {
    return this.db.verno;
  }

  override async tableExists(table: string): Promise<boolean> {
    return this.db.tables.some((candidate) => candidate.name === table);
  }

  override async getTableNames(): Promise<string[]> {
    return this.db.tables.map((table) => table.name);
  }

  override async addToSyncQueue(entry: SyncQueueEntry): Promise<number> {
    const stored = await this.put(SYNC_QUEUE, entry as unknown as StoredRow);
    return Number(stored.localId);
  }

  /** Each local change and its queue entry in one IndexedDB transaction: both land or neither does. */
  override async writeQueued(writes: QueuedWrite[]): Promise<number[]> {
    const queue = this.tableOf(SYNC_QUEUE);
    if (!queue) throw new Error('The browser store has no sync queue');
    const prepared: Array<{ store: AnyTable | null; row: StoredRow | null; key: unknown; entry: StoredRow }> = [];
    for (const { change, entry } of writes) {
      const { localId: _dropped, ...fresh } = entry;
      const store = change ? this.tableOf(change.table) : null;
      const row = change && 'put' in change && !this.lacksId(change.table, change.put) ? await this.normalise(change.table, change.put) : null;
      const key = change && 'remove' in change ? this.key(change.table, change.remove) : undefined;
      prepared.push({ store, row, key, entry: fresh as StoredRow });
    }
    const tables = [...new Set([queue, ...prepared.flatMap(({ store }) => (store ? [store] : []))])];
    return this.db.transaction('rw', tables, async () => {
      const localIds: number[] = [];
      for (const { store, row, key, entry } of prepared) {
        if (store && row) await store.put(row);
        else if (store && key !== undefined) await store.delete(key as never);
        localIds.push(Number(await queue.add(entry)));
      }
      return localIds;
    });
  }

  override getPendingSyncItems(): Promise<SyncQueueEntry[]> {
    return this.getSyncQueueItemsByStatus('pending');
  }

  override async getSyncQueueItemsByStatus(status: QueueStatus): Promise<SyncQueueEntry[]> {
    return (await this.getAllSyncQueueItems()).filter((entry) => entry.status === status);
  }

  override async getAllSyncQueueItems(): Promise<SyncQueueEntry[]> {
    const rows = (await this.toArray(SYNC_QUEUE)) as unknown as SyncQueueEntry[];
    return rows.sort(byTimestamp);
  }

  override async updateSyncQueueItem(localId: number, changes: Partial<SyncQueueEntry>): Promise<void> {
    const store = this.tableOf(SYNC_QUEUE);
    if (!store) return;
    const { localId: _ignored, ...rest } = changes;
    try {
      await store.update(localId as never, rest as never);
    } catch (error) {
      console.error('[IndexedDBAdapter] updateSyncQueueItem failed:', errorText(error));
    }
  }

  override async lastSyncQueueLocalId(): Promise<number> {
    const store = this.tableOf(SYNC_QUEUE);
    if (!store) return 0;
    const last = await store.toCollection().lastKey();
    return typeof last === 'number' ? last : 0;
  }

  override async removeSyncQueueItem(localId: number): Promise<void> {
    await this.remove(SYNC_QUEUE, localId);
  }

  override async removeSyncQueueItems(localIds: number[]): Promise<void> {
    await this.bulkDelete(SYNC_QUEUE, localIds);
  }

  override async getMany(table: string, ids: unknown[]): Promise<StoredRow[]> {
    const store = this.tableOf(table);
    if (!store || ids.length === 0) return [];
    try {
      const rows = (await store.bulkGet(ids.map((id) => this.key(table, id)) as never[])) as Array<StoredRow | undefined>;
      return rows.filter((row): row is StoredRow => row !== undefined && (!isDataTable(table) || isLive(row)));
    } catch (error) {
      console.error(`[IndexedDBAdapter] getMany(${table}) failed:`, errorText(error));
      return [];
    }
  }
}
