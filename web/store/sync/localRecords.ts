// The engine's touches on a record's local copy and its other queue entries after the backend accepted (or
// refused) a queued write. Callers hold the bookkeeping lock.
import { errorText, type StorageAdapter, type SyncQueueEntry } from '../adapters/contract';
import type { Row } from '../remote';
import { localTableOf, syncHooks } from './engineContext';
import { sameInstant } from './instants';
import { SYNC_REFUSAL_FIELD } from '../records';
import { noteServerVersions } from './merge';
import { tellOtherTabs } from './tabChannel';

/** A record whose write the backend confirmed: it now holds `sent`, at the server version `serverUpdatedAt`. */
export interface ConfirmedWrite {
  table: string;
  id: string;
  sent: Row;
  serverUpdatedAt: unknown;
}

/**
 * Records that the backend now holds the version `sent` (its `updated_at` = `serverUpdatedAt`). The local
 * copy is marked synced only while it is still that version: a newer local edit (queued behind this one)
 * keeps its pending flag, so that no pull replaces it, but is now based on the version just written.
 */
export async function markLocalSynced(table: string, id: string, sent: Row, serverUpdatedAt: unknown): Promise<void> {
  await markManySynced(await syncHooks().store(), [{ table, id, sent, serverUpdatedAt }]);
}

/** markLocalSynced for many records: one read and one write per table, with `store` (a transaction's, say). */
export async function markManySynced(store: StorageAdapter, confirmed: ConfirmedWrite[]): Promise<void> {
  const byTable = new Map<string, ConfirmedWrite[]>();
  for (const write of confirmed) {
    if (!localTableOf(write.table)) continue;
    byTable.set(write.table, [...(byTable.get(write.table) ?? []), write]);
  }
  for (const [table, writes] of byTable) {
    try {
      const locals = new Map((await store.getMany(table, writes.map((write) => write.id))).map((row) => [String(row.id), row]));
      const records: Row[] = [];
      for (const { id, sent, serverUpdatedAt } of writes) {
        const local = locals.get(id);
        if (!local) continue;
        const changes: Row = {};
        if (typeof serverUpdatedAt === 'string') changes._lastSyncedUpdatedAt = serverUpdatedAt;
        const stillThatVersion = sent.updated_at === undefined || local.updated_at === undefined || sameInstant(local.updated_at, sent.updated_at);
        if (stillThatVersion) changes._pendingSync = false;
        const record: Row = { ...local, ...changes, id };
        delete record[SYNC_REFUSAL_FIELD];
        records.push(record);
        locals.set(id, record);
      }
      if (records.length > 0) await store.bulkPut(table, records);
      noteServerVersions(table, records.map((record) => record.id));
      tellOtherTabs({ kind: 'confirmed', table, ids: records.map((record) => String(record.id)) });
    } catch (error) {
      console.error('[SyncEngine] Could not mark ' + writes.length + ' records of ' + table + ' as synced:', errorText(error));
    }
  }
}

/**
 * Marks the local copy of a record whose write the backend refused: it stays, unsent (pending), with the
 * backend's reason, until the user changes it or discards it.
 */
export async function markLocalRefused(table: string, id: string, reason: string): Promise<void> {
  if (!localTableOf(table)) return;
  try {
    const store = await syncHooks().store();
    const local = await store.get(table, id);
    if (local) await store.put(table, { ...local, id, _pendingSync: true, [SYNC_REFUSAL_FIELD]: reason });
  } catch (error) {
    console.error('[SyncEngine] Could not mark ' + table + '/' + id + ' as refused:', errorText(error));
  }
}

/** Later queued writes of a record were made on top of the version just written: that is their base now. */
export async function rebaseQueuedWrites(table: string, id: string, serverUpdatedAt: unknown, exceptLocalId?: number): Promise<void> {
  if (typeof serverUpdatedAt !== 'string') return;
  const store = await syncHooks().store();
  await rebaseQueuedWritesIn(store, await store.getAllSyncQueueItems(), [{ table, id, serverUpdatedAt }], exceptLocalId);
}

/** rebaseQueuedWrites for many records, over the queue entries `queue` as the caller read them, with `store`. */
export async function rebaseQueuedWritesIn(
  store: StorageAdapter,
  queue: SyncQueueEntry[],
  confirmed: Array<Pick<ConfirmedWrite, 'table' | 'id' | 'serverUpdatedAt'>>,
  exceptLocalId?: number,
): Promise<void> {
  const versions = new Map<string, string>();
  for (const { table, id, serverUpdatedAt } of confirmed) if (typeof serverUpdatedAt === 'string') versions.set(table + '/' + id, serverUpdatedAt);
  if (versions.size === 0) return;
  for (const entry of queue) {
    const version = versions.get(entry.tableName + '/' + entry.recordId);
    if (version === undefined || entry.operation !== 'update' || entry.localId === undefined || entry.localId === exceptLocalId) continue;
    await store.updateSyncQueueItem(entry.localId, { lastKnownServerUpdatedAt: version });
  }
}

/**
 * The user gave up these queued writes: a record never created on the backend goes, the others stop being
 * pending and forget the version they were based on, so that the next pull brings the server's version back.
 */
export async function forgetUnsentWrites(entries: Array<{ tableName: string; recordId: string; operation: string }>): Promise<void> {
  const byRecord = new Map<string, { table: string; id: string; created: boolean; deleted: boolean }>();
  for (const entry of entries) {
    const key = entry.tableName + '/' + entry.recordId;
    const known = byRecord.get(key) ?? { table: entry.tableName, id: entry.recordId, created: false, deleted: false };
    known.created ||= entry.operation === 'create';
    known.deleted ||= entry.operation === 'delete';
    byRecord.set(key, known);
  }
  const store = await syncHooks().store();
  for (const { table, id, created, deleted } of byRecord.values()) {
    // A record deleted here is left as it is: the next pull brings it back if the backend still has it.
    if (!localTableOf(table) || deleted) continue;
    try {
      if (created) {
        await store.remove(table, id);
        continue;
      }
      const local = await store.get(table, id);
      if (!local) continue;
      const record: Row = { ...local, id, _pendingSync: false, _lastSyncedUpdatedAt: null };
      delete record[SYNC_REFUSAL_FIELD];
      await store.put(table, record);
    } catch (error) {
      console.error('[SyncEngine] Could not put back ' + table + '/' + id + ':', errorText(error));
    }
  }
}

/** Removes the local copy of a record the backend will never accept. */
export async function removeLocalRecord(table: string, id: string): Promise<boolean> {
  if (!localTableOf(table)) return false;
  try {
    await (await syncHooks().store()).remove(table, id);
    return true;
  } catch (error) {
    console.error('[SyncEngine] Could not remove the local copy of ' + table + '/' + id + ':', errorText(error));
    return false;
  }
}
