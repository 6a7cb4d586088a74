// The engine's touches on a record's local copy after the backend accepted (or refused) a queued write.
import { errorText } from '../adapters/contract';
import type { Row } from '../remote';
import { localTableOf, syncHooks } from './engineContext';
import { sameInstant } from './instants';

/**
 * Marks the local copy as accepted by the backend, but only while it is still the version that was sent: a
 * newer local edit (already queued behind this one) must keep its pending flag so that no pull replaces it.
 */
export async function markLocalSynced(table: string, id: string, sent: Row, lastSyncedUpdatedAt: unknown): Promise<void> {
  if (!localTableOf(table)) return;
  try {
    const store = await syncHooks().store();
    const local = await store.get(table, id);
    if (!local) return;
    if (sent.updated_at !== undefined && local.updated_at !== undefined && !sameInstant(local.updated_at, sent.updated_at)) return;
    const changes: Row = { _pendingSync: false };
    if (typeof lastSyncedUpdatedAt === 'string') changes._lastSyncedUpdatedAt = lastSyncedUpdatedAt;
    await store.put(table, { ...local, ...changes, id });
  } catch (error) {
    console.error('[SyncEngine] Could not mark ' + table + '/' + id + ' as synced:', errorText(error));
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
