// The engine's touches on a record's local copy and its other queue entries after the backend accepted (or
// refused) a queued write. Callers hold the bookkeeping lock.
import { errorText } from '../adapters/contract';
import type { Row } from '../remote';
import { localTableOf, syncHooks } from './engineContext';
import { sameInstant } from './instants';
import { SYNC_REFUSAL_FIELD } from '../records';
import { noteServerVersions } from './merge';

/**
 * Records that the backend now holds the version `sent` (its `updated_at` = `serverUpdatedAt`). The local
 * copy is marked synced only while it is still that version: a newer local edit (queued behind this one)
 * keeps its pending flag, so that no pull replaces it, but is now based on the version just written.
 */
export async function markLocalSynced(table: string, id: string, sent: Row, serverUpdatedAt: unknown): Promise<void> {
  if (!localTableOf(table)) return;
  try {
    const store = await syncHooks().store();
    const local = await store.get(table, id);
    if (!local) return;
    const changes: Row = {};
    if (typeof serverUpdatedAt === 'string') changes._lastSyncedUpdatedAt = serverUpdatedAt;
    const stillThatVersion = sent.updated_at === undefined || local.updated_at === undefined || sameInstant(local.updated_at, sent.updated_at);
    if (stillThatVersion) changes._pendingSync = false;
    const record: Row = { ...local, ...changes, id };
    delete record[SYNC_REFUSAL_FIELD];
    await store.put(table, record);
    noteServerVersions(table, [id]);
  } catch (error) {
    console.error('[SyncEngine] Could not mark ' + table + '/' + id + ' as synced:', errorText(error));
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
  const later = (await store.getAllSyncQueueItems()).filter(
    (entry) => entry.tableName === table && entry.recordId === id && entry.operation === 'update' && entry.localId !== exceptLocalId,
  );
  for (const entry of later) {
    if (entry.localId !== undefined) await store.updateSyncQueueItem(entry.localId, { lastKnownServerUpdatedAt: serverUpdatedAt });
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
