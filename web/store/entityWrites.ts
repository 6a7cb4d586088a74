// The write path of the entity interface. One writer per record: every write lands in the local store and in
// the outbound queue together, and the queue is the only thing that sends it. Online, a write then sends its
// own record at once (behind any earlier queued writes of it) and answers the record as the backend took it;
// whatever could not be sent stays queued and the local copy stays pending until the backend confirms. A write
// the backend refuses is answered to the page as that refusal: a write made online alone is undone here (the
// page still has it), one sent together with earlier unsent work stays on the device, marked refused.
import { errorText, type LocalChange } from './adapters/contract';
import { storeBackend } from './backendPorts';
import { activeAdapter, hasLocalTable } from './offlineDb';
import { isPlainObject, newRecordId, nowIso, SYNC_REFUSAL_FIELD, withoutLocalOnly } from './records';
import { BackendError, type Row } from './remote';
import { bookkeeping } from './sync/locks';
import { forgetDeleted, rememberDeleted } from './sync/merge';
import { syncRecordNow } from './sync/processQueue';
import { laterThan } from './sync/instants';
import { tellOtherTabs } from './sync/tabChannel';
import { drainQueued, enqueueSyncOperation, queueWrites } from './sync/queue';

export interface EntityWrites<R extends Row> {
  create(record: Partial<R>): Promise<R>;
  bulkCreate(records: Array<Partial<R>>): Promise<R[]>;
  update(id: string, changes: Partial<R>): Promise<R>;
  delete(id: string): Promise<void>;
}

/** A new record as stored: the caller's id and creation time when given, else new ones; `updated_at` now. */
function storedRecord(record: unknown, now: string): Row {
  const source = isPlainObject(record) ? record : {};
  return {
    ...source,
    id: typeof source.id === 'string' && source.id ? source.id : newRecordId(),
    created_at: typeof source.created_at === 'string' && source.created_at ? source.created_at : now,
    updated_at: now,
    _pendingSync: true,
  };
}

export function createEntityWrites<R extends Row = Row>(table: string): EntityWrites<R> {
  async function readLocal(id: string): Promise<Row | null> {
    if (!hasLocalTable(table)) return null;
    return (await activeAdapter()).get(table, id).catch(() => null);
  }

  async function putLocal(record: Row, failureMessage: string): Promise<void> {
    if (!hasLocalTable(table)) return;
    try {
      await (await activeAdapter()).put(table, record);
    } catch (error) {
      console.error(failureMessage, errorText(error));
    }
  }

  /**
   * Sends the record's queued writes now when the backend is reachable. A refusal is thrown as the backend's
   * error; when this write was the record's only unsent work, it is undone first (`undo`).
   */
  async function sendNow(id: string, undo: (() => Promise<void>) | null): Promise<void> {
    if (!storeBackend().canReachNetwork()) return;
    const { sent, refusal } = await syncRecordNow(table, id);
    if (sent) console.info('[OfflineDB] Immediately synced ' + table + '/' + id + ' to Supabase');
    if (!refusal) return;
    if (undo) {
      await bookkeeping.run(async () => {
        const adapter = await activeAdapter();
        const entries = (await adapter.getAllSyncQueueItems()).filter((entry) => entry.tableName === table && entry.recordId === id);
        for (const entry of entries) if (entry.localId !== undefined) await adapter.removeSyncQueueItem(entry.localId);
        await undo();
      });
      console.warn('[OfflineDB] ' + table + '/' + id + ' refused by the server, not kept: ' + refusal.message);
    }
    throw new BackendError({ message: refusal.message, code: refusal.code, details: refusal.details, status: refusal.status });
  }

  /** The record as the local store keeps it, written with its queue entry (none where no copy is kept). */
  function localCopy(record: Row): LocalChange | null {
    return hasLocalTable(table) ? { table, put: record } : null;
  }

  async function removeLocal(id: string): Promise<void> {
    if (hasLocalTable(table)) await (await activeAdapter()).remove(table, id);
  }

  async function create(record: Partial<R>): Promise<R> {
    const stored = storedRecord(record, nowIso());
    const id = String(stored.id);
    await bookkeeping.run(() => enqueueSyncOperation(table, 'create', id, stored, { drain: false, local: localCopy(stored) }));
    await sendNow(id, () => removeLocal(id));
    return withoutLocalOnly(stored) as R;
  }

  async function bulkCreate(records: Array<Partial<R>>): Promise<R[]> {
    if (!Array.isArray(records) || records.length === 0) return [];
    const now = nowIso();
    const stored = records.map((record) => storedRecord(record, now));
    await bookkeeping.run(() =>
      queueWrites(
        stored.map((row) => ({ tableName: table, operation: 'create', recordId: String(row.id), data: row, local: localCopy(row) })),
        { drain: false },
      ),
    );
    // Bulk creation always goes through the drain: one, once every record is queued, so they go together.
    drainQueued();
    return stored.map((row) => withoutLocalOnly(row) as R);
  }

  async function update(id: string, changes: Partial<R>): Promise<R> {
    const { merged, previous } = await bookkeeping.run(async () => {
      const local = await readLocal(id);
      const record: Row = {
        ...(local ?? {}),
        ...((changes ?? {}) as Row),
        id,
        // Never before the version it replaces, even when the device's clock was set back since.
        updated_at: laterThan(local?.updated_at, nowIso()),
        _pendingSync: true,
      };
      delete record[SYNC_REFUSAL_FIELD];
      // The server version this edit is based on; a record never seen from the server has none.
      if (local) record._lastSyncedUpdatedAt = local._lastSyncedUpdatedAt ?? local.updated_at ?? null;
      else delete record._lastSyncedUpdatedAt;
      await enqueueSyncOperation(table, 'update', id, record, { drain: false, local: localCopy(record) });
      return { merged: record, previous: local };
    });
    const alone = !previous || previous._pendingSync !== true;
    await sendNow(id, alone ? () => (previous ? putLocal(previous, '[OfflineDB] Local undo failed for ' + table + ':') : removeLocal(id)) : null);
    return withoutLocalOnly(merged) as R;
  }

  async function remove(id: string): Promise<void> {
    rememberDeleted(table, id);
    tellOtherTabs({ kind: 'deleted', table, id });
    const previous = await bookkeeping.run(async () => {
      const local = await readLocal(id);
      await enqueueSyncOperation(table, 'delete', id, null, { drain: false, local: hasLocalTable(table) ? { table, remove: id } : null });
      return local;
    });
    const alone = !previous || previous._pendingSync !== true;
    const restore = async (record: Row) => {
      forgetDeleted(table, id);
      await putLocal(record, '[OfflineDB] Local undo failed for ' + table + ':');
    };
    await sendNow(id, alone && previous ? () => restore(previous) : null);
  }

  return { create, bulkCreate, update, delete: remove };
}
