// The write path of the entity interface. One writer per record: every write lands in the local store and in
// the outbound queue together, and the queue is the only thing that sends it. Online, a write then sends its
// own record at once (behind any earlier queued writes of it) and answers the record as the backend took it;
// whatever could not be sent stays queued and the local copy stays pending until the backend confirms.
import { errorText } from './adapters/contract';
import { storeBackend } from './backendPorts';
import { activeAdapter, hasLocalTable } from './offlineDb';
import { isPlainObject, newRecordId, nowIso, withoutLocalOnly } from './records';
import type { Row } from './remote';
import { bookkeeping } from './sync/locks';
import { rememberDeleted } from './sync/merge';
import { syncRecordNow } from './sync/processQueue';
import { enqueueSyncOperation } from './sync/queue';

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
   * Sends the record now when the backend is reachable; answers the record as written (what the backend took
   * when it was sent, what the queue holds when not).
   */
  async function sendNow(id: string, stored: Row): Promise<R> {
    if (storeBackend().canReachNetwork()) {
      if (await syncRecordNow(table, id)) console.info('[OfflineDB] Immediately synced ' + table + '/' + id + ' to Supabase');
    }
    return withoutLocalOnly(stored) as R;
  }

  async function create(record: Partial<R>): Promise<R> {
    const stored = storedRecord(record, nowIso());
    const id = String(stored.id);
    await bookkeeping.run(async () => {
      await putLocal(stored, '[OfflineDB] IndexedDB create failed for ' + table + ':');
      await enqueueSyncOperation(table, 'create', id, stored, { drain: false });
    });
    return sendNow(id, stored);
  }

  async function bulkCreate(records: Array<Partial<R>>): Promise<R[]> {
    if (!Array.isArray(records) || records.length === 0) return [];
    const now = nowIso();
    const stored = records.map((record) => storedRecord(record, now));
    await bookkeeping.run(async () => {
      if (hasLocalTable(table)) {
        try {
          await (await activeAdapter()).bulkPut(table, stored);
        } catch (error) {
          console.error('[OfflineDB] Bulk create failed for ' + table + ':', errorText(error));
        }
      }
      // Bulk creation always goes through the drain; each enqueue starts one when online.
      for (const row of stored) await enqueueSyncOperation(table, 'create', String(row.id), row);
    });
    return stored.map((row) => withoutLocalOnly(row) as R);
  }

  async function update(id: string, changes: Partial<R>): Promise<R> {
    const merged = await bookkeeping.run(async () => {
      const local = await readLocal(id);
      const record: Row = {
        ...(local ?? {}),
        ...((changes ?? {}) as Row),
        id,
        updated_at: nowIso(),
        _pendingSync: true,
      };
      // The server version this edit is based on; a record never seen from the server has none.
      if (local) record._lastSyncedUpdatedAt = local._lastSyncedUpdatedAt ?? local.updated_at ?? null;
      else delete record._lastSyncedUpdatedAt;
      await putLocal(record, '[OfflineDB] Local update failed for ' + table + ':');
      await enqueueSyncOperation(table, 'update', id, record, { drain: false });
      return record;
    });
    return sendNow(id, merged);
  }

  async function remove(id: string): Promise<void> {
    rememberDeleted(table, id);
    await bookkeeping.run(async () => {
      if (hasLocalTable(table)) {
        try {
          await (await activeAdapter()).remove(table, id);
        } catch (error) {
          console.error('[OfflineDB] Local delete failed for ' + table + ':', errorText(error));
        }
      }
      await enqueueSyncOperation(table, 'delete', id, null, { drain: false });
    });
    if (storeBackend().canReachNetwork()) await syncRecordNow(table, id);
  }

  return { create, bulkCreate, update, delete: remove };
}
