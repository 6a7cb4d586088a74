// The one contract both local-store back ends fulfil. Callers (the facade, the entity interface and the sync
// engine) see only this, never which store is in use.
import { SYNC_META } from '../schema';

/** A stored row: entity records and internal rows alike are flat objects. */
export type StoredRow = Record<string, unknown>;

/** A backend row as the local copy of its server version: no unsent edits, that version's `updated_at` seen. */
export function syncedLocalCopy(row: StoredRow): StoredRow {
  return { ...row, _pendingSync: false, _lastSyncedUpdatedAt: row.updated_at ?? null };
}

/**
 * Whether a local copy must not be replaced by a server row: it has unsent edits. (Which server version is the
 * newer one is decided by the callers from what they learnt and when, never from the versions' timestamps.)
 */
export function keepsLocalCopy(local: StoredRow | null | undefined): boolean {
  return local?._pendingSync === true;
}

export type QueueOperation = 'create' | 'update' | 'delete';
export type QueueStatus = 'pending' | 'failed' | 'conflicted';

/** One entry of the outbound queue (`_sync_queue`). */
export interface SyncQueueEntry {
  localId?: number;
  tableName: string;
  operation: QueueOperation;
  recordId: string;
  data: StoredRow | null;
  timestamp: string;
  status: QueueStatus;
  retryCount: number;
  lastError: string | null;
  lastKnownServerUpdatedAt: string | null;
}

/** A record's change in the local store: the record as it now stands, or its removal by id. */
export type LocalChange = { table: string; put: StoredRow } | { table: string; remove: unknown };

/** One queued write: the local change (none where the store keeps no copy) and the queue entry that sends it. */
export interface QueuedWrite {
  change: LocalChange | null;
  entry: SyncQueueEntry;
}

export interface SyncMeta {
  tableName: string;
  lastSyncedAt?: string | null;
  syncVersion?: number;
}

/** A write of backend rows built ahead (see prepareServerRows); `write` answers how many rows were written. */
export interface PreparedServerRows {
  write(): Promise<number>;
}

export type TransactionMode = 'r' | 'rw' | 'readonly' | 'readwrite';

export type AdapterKind = 'sqlite' | 'indexeddb';

/**
 * Abstract store. Every operation is asynchronous; the base answers "Not implemented" so that a back end that
 * forgets an operation fails loudly instead of silently answering nothing.
 */
export abstract class StorageAdapter {
  abstract readonly kind: AdapterKind;

  open(): Promise<void> {
    return notImplemented('open');
  }
  close(): Promise<void> {
    return notImplemented('close');
  }
  isOpen(): boolean {
    return false;
  }
  get(_table: string, _key: unknown): Promise<StoredRow | null> {
    return notImplemented('get');
  }
  put(_table: string, _record: StoredRow): Promise<StoredRow> {
    return notImplemented('put');
  }
  add(_table: string, _record: StoredRow): Promise<StoredRow> {
    return notImplemented('add');
  }
  remove(_table: string, _key: unknown): Promise<void> {
    return notImplemented('remove');
  }
  bulkPut(_table: string, _records: StoredRow[]): Promise<StoredRow[]> {
    return notImplemented('bulkPut');
  }
  bulkDelete(_table: string, _keys: unknown[]): Promise<void> {
    return notImplemented('bulkDelete');
  }
  toArray(_table: string): Promise<StoredRow[]> {
    return notImplemented('toArray');
  }
  where(_table: string, _field: string, _value: unknown): Promise<StoredRow[]> {
    return notImplemented('where');
  }
  whereMultiple(_table: string, _conditions: Record<string, unknown>): Promise<StoredRow[]> {
    return notImplemented('whereMultiple');
  }
  filter(_table: string, _predicate: (row: StoredRow) => boolean): Promise<StoredRow[]> {
    return notImplemented('filter');
  }
  /**
   * Of the live rows where one of `fields` holds text starting with `prefix`, just those fields, in row order
   * (addresses worth keeping offline, without reading whole records). A store that can ask for them overrides it.
   */
  async fieldsStartingWith(table: string, fields: string[], prefix: string): Promise<Array<Record<string, unknown>>> {
    const starts = (value: unknown) => typeof value === 'string' && value.startsWith(prefix);
    return (await this.toArray(table))
      .filter((row) => fields.some((field) => starts(row[field])))
      .map((row) => Object.fromEntries(fields.map((field) => [field, row[field]])));
  }
  /**
   * Writes backend rows, as they came, as synced local copies (see syncedLocalCopy) except those whose local
   * copy must be kept (see keepsLocalCopy) or whose deletion is still queued to be sent; answers
   * how many were written. This version reads first and then writes, so a write landing in between is lost; a
   * store that can test inside the write itself overrides it.
   */
  async putServerRows(table: string, rows: StoredRow[]): Promise<number> {
    if (rows.length === 0) return 0;
    const [queued, locals] = await Promise.all([
      this.getSyncQueueItemsByStatus('pending'),
      Promise.all(rows.map((row) => this.get(table, row.id))),
    ]);
    const deleteQueued = new Set(
      queued.filter((entry) => entry.tableName === table && entry.operation === 'delete').map((entry) => entry.recordId),
    );
    const accepted = rows.filter(
      (row, index) => !deleteQueued.has(String(row.id)) && !keepsLocalCopy(locals[index]),
    );
    if (accepted.length > 0) await this.bulkPut(table, accepted.map(syncedLocalCopy));
    return accepted.length;
  }
  /**
   * putServerRows in two steps: the work that needs no store (building the write) done now, the write itself
   * when `write` is called. A caller can so build a page's write while an earlier one is still being written.
   */
  prepareServerRows(table: string, rows: StoredRow[]): PreparedServerRows {
    return { write: () => this.putServerRows(table, rows) };
  }
  count(_table: string): Promise<number> {
    return notImplemented('count');
  }
  clear(_table: string): Promise<void> {
    return notImplemented('clear');
  }
  transaction<T>(_tables: string[], _mode: TransactionMode, _work: (adapter: StorageAdapter) => Promise<T>): Promise<T> {
    return notImplemented('transaction');
  }
  getVersion(): Promise<number> {
    return notImplemented('getVersion');
  }
  tableExists(_table: string): Promise<boolean> {
    return notImplemented('tableExists');
  }
  getTableNames(): Promise<string[]> {
    return notImplemented('getTableNames');
  }
  addToSyncQueue(_entry: SyncQueueEntry): Promise<number> {
    return notImplemented('addToSyncQueue');
  }
  getPendingSyncItems(): Promise<SyncQueueEntry[]> {
    return notImplemented('getPendingSyncItems');
  }
  getSyncQueueItemsByStatus(_status: QueueStatus): Promise<SyncQueueEntry[]> {
    return notImplemented('getSyncQueueItemsByStatus');
  }
  getAllSyncQueueItems(): Promise<SyncQueueEntry[]> {
    return notImplemented('getAllSyncQueueItems');
  }
  updateSyncQueueItem(_localId: number, _changes: Partial<SyncQueueEntry>): Promise<void> {
    return notImplemented('updateSyncQueueItem');
  }
  removeSyncQueueItem(_localId: number): Promise<void> {
    return notImplemented('removeSyncQueueItem');
  }

  /**
   * Writes each local change together with its queue entry: a store that can overrides it so that both land or
   * neither does, and no unsent edit is ever stored without the entry that sends it. Answers the entries'
   * localIds in order; throws when an entry was not stored. This version writes one after the other.
   */
  async writeQueued(writes: QueuedWrite[]): Promise<number[]> {
    const localIds: number[] = [];
    for (const { change, entry } of writes) {
      if (change && 'put' in change) await this.put(change.table, change.put);
      else if (change) await this.remove(change.table, change.remove);
      localIds.push(await this.addToSyncQueue(entry));
    }
    return localIds;
  }

  /**
   * The highest localId the queue holds (0 when empty): a reader of the queue can so tell, cheaply, whether
   * anything was queued since it read it (by another tab, say). A store that can read it alone overrides it.
   */
  async lastSyncQueueLocalId(): Promise<number> {
    return Math.max(0, ...(await this.getAllSyncQueueItems()).map((entry) => entry.localId ?? 0));
  }

  /** Removes many queue entries; a store that can do it in one write overrides it. */
  async removeSyncQueueItems(localIds: number[]): Promise<void> {
    for (const localId of localIds) await this.removeSyncQueueItem(localId);
  }

  /** The live rows of `table` with these ids (those it has), in no particular order; one read where a store can. */
  async getMany(table: string, ids: unknown[]): Promise<StoredRow[]> {
    const rows = await Promise.all(ids.map((id) => this.get(table, id)));
    return rows.filter((row): row is StoredRow => row !== null);
  }

  /** The same changes to many queue entries (maintenance); a store that can do it in one write overrides it. */
  async updateSyncQueueItems(localIds: number[], changes: Partial<SyncQueueEntry>): Promise<void> {
    for (const localId of localIds) await this.updateSyncQueueItem(localId, changes);
  }

  async getSyncMeta(table: string): Promise<SyncMeta | null> {
    return (await this.get(SYNC_META, table)) as SyncMeta | null;
  }

  async setSyncMeta(table: string, values: Partial<SyncMeta>): Promise<void> {
    const current = (await this.getSyncMeta(table)) ?? { tableName: table };
    await this.put(SYNC_META, { ...current, ...values, tableName: table });
  }
}

function notImplemented(operation: string): Promise<never> {
  return Promise.reject(new Error(`Not implemented: ${operation}`));
}

/** The error text of anything thrown, for log lines and the busy/"already exists" tests. */
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  if (error && typeof error === 'object' && 'message' in error) return String((error as { message: unknown }).message);
  return String(error);
}
