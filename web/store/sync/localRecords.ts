// The engine's touches on a record's local copy and its other queue entries after the backend accepted (or
// refused) a queued write. Callers hold the bookkeeping lock.
import { errorText } from '../adapters/contract';
import type { Row } from '../remote';
import { localTableOf, syncHooks } from './engineContext';
import { sameInstant } from './instants';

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
    await store.put(table, { ...local, ...changes, id });
  } catch (error) {
    console.error('[SyncEngine] Could not mark ' + table + '/' + id + ' as synced:', errorText(error));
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
