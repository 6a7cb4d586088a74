// Conflict records: a queued update whose server row changed after the edit was based on it waits here until
// the user keeps their version or the server's.
import { errorText, type SyncQueueEntry } from '../adapters/contract';
import { nowIso } from '../records';
import { versionOf, type Row } from '../remote';
import { CONFLICTS, SYNC_QUEUE } from '../schema';
import { cleanRecordForServer, recordForServer } from './cleanRecord';
import { localTableOf, syncBackend, syncHooks } from './engineContext';
import { describeFailure, isNetworkAbort, type Failure } from './failures';
import { bookkeeping } from './locks';
import { markLocalSynced, rebaseQueuedWrites, removeLocalRecord } from './localRecords';
import { noteServerVersions } from './merge';
import { drainQueued, enqueueSyncOperation } from './queue';
import { refreshSyncStatus } from './syncStatus';

export interface ConflictRecord {
  id?: number;
  tableName: string;
  recordId: string;
  localVersion: Row | null;
  serverVersion: Row | null;
  detectedAt: string;
}

export type ConflictChoice = 'local' | 'server';

/** Versions may come back from a store as JSON text. */
function asRecord(value: unknown): Row | null {
  if (typeof value === 'string') {
    try {
      const parsed: unknown = JSON.parse(value);
      return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Row) : null;
    } catch {
      return null;
    }
  }
  return value && typeof value === 'object' && !Array.isArray(value) ? (value as Row) : null;
}

/**
 * Stores the conflict of a queued update with the server row found while replaying it. A record has one
 * conflict at a time: one found again (a retry, a later edit of the same record) replaces the earlier one.
 */
export async function recordConflict(write: Pick<SyncQueueEntry, 'tableName' | 'recordId' | 'data'>, serverRow: Row): Promise<void> {
  const record: ConflictRecord = {
    tableName: write.tableName,
    recordId: write.recordId,
    localVersion: write.data,
    serverVersion: serverRow,
    detectedAt: nowIso(),
  };
  try {
    const store = await syncHooks().store();
    const earlier = (await store.toArray(CONFLICTS)).filter((row) => row.tableName === write.tableName && row.recordId === write.recordId);
    if (earlier.length > 0) await store.bulkDelete(CONFLICTS, earlier.map((row) => row.id));
    await store.add(CONFLICTS, record as unknown as Row);
  } catch (error) {
    console.error('[SyncEngine] Could not store the conflict of ' + write.tableName + '/' + write.recordId + ':', errorText(error));
  }
}

export async function getConflictRecords(): Promise<ConflictRecord[]> {
  const rows = await (await syncHooks().store()).toArray(CONFLICTS);
  return rows.map((row) => ({ ...(row as unknown as ConflictRecord), localVersion: asRecord(row.localVersion), serverVersion: asRecord(row.serverVersion) }));
}

/** The record's queue entries that are not waiting on its conflict. */
async function laterQueuedWrites(table: string, id: string): Promise<SyncQueueEntry[]> {
  const entries = await (await syncHooks().store()).getAllSyncQueueItems();
  return entries.filter((entry) => entry.tableName === table && entry.recordId === id && entry.status !== 'conflicted');
}

/** Removes a conflict record and the queue entries of its record that were waiting on it. */
export async function discardConflict(conflict: ConflictRecord): Promise<void> {
  const store = await syncHooks().store();
  if (conflict.id !== undefined) await store.remove(CONFLICTS, conflict.id);
  const waiting = (await store.getSyncQueueItemsByStatus('conflicted')).filter(
    (entry) => entry.tableName === conflict.tableName && entry.recordId === conflict.recordId,
  );
  for (const entry of waiting) {
    if (entry.localId !== undefined) await store.remove(SYNC_QUEUE, entry.localId);
  }
}

/** A conflict whose two versions turn out equal: drop it and take the local copy as synced with the server's. */
export async function settleSpuriousConflict(conflict: ConflictRecord): Promise<void> {
  await discardConflict(conflict);
  await markLocalSynced(conflict.tableName, conflict.recordId, conflict.localVersion ?? {}, conflict.serverVersion?.updated_at);
  await rebaseQueuedWrites(conflict.tableName, conflict.recordId, conflict.serverVersion?.updated_at);
  console.info('[SyncEngine] Spurious conflict settled: ' + conflict.tableName + '/' + conflict.recordId);
}

export const SERVER_CHANGED_AGAIN = 'The record changed on the server since the conflict was shown; compare the versions again';

/**
 * "Keep mine" found the server row no longer at the version the conflict showed. A row deleted meanwhile is
 * gone here too; a row changed meanwhile replaces the server version of the conflict, which stays to be
 * settled again.
 */
async function serverMovedOn(conflict: ConflictRecord): Promise<void> {
  const { tableName: table, recordId: id } = conflict;
  const answer = await syncBackend().remote.maybeSingle(table, id);
  if (answer.error) throw new Error('The server refused your version: ' + answer.error.message);
  if (!answer.data) {
    await discardConflict(conflict);
    await removeLocalRecord(table, id);
    console.warn('[SyncEngine] ' + table + '/' + id + ' was deleted on the server; the version kept here was not applied');
    await refreshSyncStatus();
    return;
  }
  await recordConflict({ tableName: table, recordId: id, data: conflict.localVersion }, answer.data);
  console.warn('[SyncEngine] Keep mine for ' + table + '/' + id + ' met a newer server version; the conflict is shown again');
  await refreshSyncStatus();
  throw new Error(SERVER_CHANGED_AGAIN);
}

/**
 * Settles a conflict. "Keep mine" writes the local version to the backend as a new edit (now-stamped, so that
 * other devices' incremental pulls see it) and fails, keeping the conflict, when the backend refuses it;
 * offline or on a network abort it is queued instead. "Keep the server's" only adopts the server version
 * locally: writing it back could overwrite a change made on the server since the conflict was found.
 */
export function resolveConflict(conflictId: number, choice: ConflictChoice): Promise<void> {
  return bookkeeping.run(() => resolveConflictNow(conflictId, choice));
}

async function resolveConflictNow(conflictId: number, choice: ConflictChoice): Promise<void> {
  const store = await syncHooks().store();
  const stored = await store.get(CONFLICTS, conflictId);
  if (!stored) return;
  const conflict: ConflictRecord = {
    ...(stored as unknown as ConflictRecord),
    localVersion: asRecord(stored.localVersion),
    serverVersion: asRecord(stored.serverVersion),
  };
  const table = conflict.tableName;
  const id = conflict.recordId;
  const chosen = choice === 'local' ? conflict.localVersion : conflict.serverVersion;
  // The local copy keeps its local-only fields (a schedule item's `date`); only the backend gets the clean form.
  const { _pendingSync, _lastSyncedUpdatedAt, localId: _localId, ...kept } = chosen ?? {};
  const version: Row = { ...kept, id };
  let queued = false;
  let keepMineEntry: number | undefined;
  // Edits of the record made after the conflicted ones, still queued: the local copy holds the latest of them.
  const later = await laterQueuedWrites(table, id);

  if (choice === 'local') {
    version.updated_at = nowIso();
    const backend = syncBackend();
    if (backend.isOnline()) {
      let failure: Failure | null;
      let changed: Row[] | null = null;
      try {
        // Only over the server version the dialog showed: a change made since is not the user's to overwrite.
        const shown = conflict.serverVersion ? versionOf(conflict.serverVersion) : undefined;
        const answer = await backend.remote.update(table, id, recordForServer(table, version), shown);
        failure = answer.error ? describeFailure(answer.error) : null;
        changed = answer.data;
      } catch (error) {
        failure = describeFailure(error);
      }
      if (failure && !isNetworkAbort(failure)) {
        console.error('[SyncEngine] Keep mine refused by the backend for ' + table + '/' + id + ':', failure.message);
        throw new Error('The server refused your version: ' + failure.message);
      }
      if (!failure && Array.isArray(changed) && changed.length === 0) {
        await serverMovedOn(conflict);
        return;
      }
      queued = failure !== null;
    } else {
      queued = true;
    }
  }

  // A queued "keep mine" is still based on the server version it knowingly overwrites.
  const localCopy: Row = { ...version, _pendingSync: queued, _lastSyncedUpdatedAt: (queued ? conflict.serverVersion?.updated_at : version.updated_at) ?? null };
  if (queued && later.length === 0) {
    // Queued with the local copy it sends, in one write of the store.
    keepMineEntry = await enqueueSyncOperation(table, 'update', id, cleanRecordForServer(table, version), {
      local: localTableOf(table) ? { table, put: localCopy } : null,
    });
    noteServerVersions(table, [id]);
  } else if (!queued && localTableOf(table) && later.length === 0) {
    await store.put(table, localCopy);
    noteServerVersions(table, [id]);
  }
  await discardConflict(conflict);
  // Later writes were made on top of the version kept here: "keep mine" makes it their base (a "keep mine" that
  // could not be sent now is not queued behind them: they carry the user's latest version, and sent after
  // them it would put back the older one). After "keep the server's" they keep their own base, so the next
  // drain shows them as a conflict with the server's version instead of writing over it unseen.
  if (choice === 'local') await rebaseQueuedWrites(table, id, queued ? conflict.serverVersion?.updated_at : version.updated_at, keepMineEntry);
  if (choice === 'local' && queued && later.length > 0) drainQueued();
  console.info('[SyncEngine] Conflict resolved (' + (choice === 'local' ? 'kept mine' : "kept the server's") + (queued ? ', queued' : '') + '): ' + table + '/' + id);
  await refreshSyncStatus();
}
