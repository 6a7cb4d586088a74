// The maintenance operations of the synchronisation screens and the clean-up run once at start-up. Every
// removal is logged with what it removed, so that no unsent edit disappears without a trace.
import { errorText, type SyncQueueEntry } from '../adapters/contract';
import { CONFLICTS, SYNC_QUEUE } from '../schema';
import { localTableOf, syncHooks } from './engineContext';
import { NETWORK_ABORT_TEXTS } from './failures';
import { forgetUnsentWrites } from './localRecords';
import { queueUnqueuedEdits } from './unqueuedEdits';
import { versionsCarried } from './recordWrites';
import { QUEUED_VERSIONS_FIELD } from '../records';
import { MAX_ATTEMPTS, processQueue, replayOrder } from './processQueue';
import { refreshSyncStatus, updateSyncStatus } from './syncStatus';

const ORPHAN_MARKERS = ['violates foreign key constraint', 'violates not-null constraint'];
// Only a table the backend does not have. An unknown column ("Could not find the 'x' column of 't' in the
// schema cache") also mentions the schema cache, but that write succeeds once the column is stripped.
const MISSING_TABLE_MARKER = 'could not find the table';

const store = () => syncHooks().store();

/** The local ids of queue entries, for one bulk write over all of them. */
const localIdsOf = (entries: SyncQueueEntry[]): number[] =>
  entries.flatMap((entry) => (entry.localId === undefined ? [] : [entry.localId]));

export async function getSyncQueueItems(): Promise<SyncQueueEntry[]> {
  return (await (await store()).getAllSyncQueueItems()).sort(replayOrder);
}

export async function getFailedItems(): Promise<SyncQueueEntry[]> {
  return (await (await store()).getSyncQueueItemsByStatus('failed')).sort(replayOrder);
}

export async function clearSyncQueue(): Promise<void> {
  const adapter = await store();
  // The local copies go back to the server's version at the next pull: nothing here would send them any more.
  await forgetUnsentWrites(await adapter.getAllSyncQueueItems());
  await adapter.clear(SYNC_QUEUE);
  await adapter.clear(CONFLICTS);
  updateSyncStatus({ pending: 0, failed: 0, conflicts: 0 });
  console.info('[SyncEngine] Queue and conflicts cleared');
}

/** Gives every failed and conflicted entry a fresh start and drains (answers when the drain is done). */
export async function retryFailedItems(): Promise<void> {
  const adapter = await store();
  const entries = [...(await adapter.getSyncQueueItemsByStatus('failed')), ...(await adapter.getSyncQueueItemsByStatus('conflicted'))];
  await adapter.updateSyncQueueItems(localIdsOf(entries), { status: 'pending', retryCount: 0 });
  await refreshSyncStatus();
  await processQueue();
}

/**
 * The local copies of the records whose queue entries `removed` are, once none of their entries is left, stop
 * waiting to be sent: a create's record goes, an edited one takes the server's version at the next pull (left
 * pending, it would wait for ever with nothing to send it). A record with other entries still keeps them.
 */
async function forgetRecordsLeftUnsent(removed: SyncQueueEntry[]): Promise<void> {
  const gone = new Set(localIdsOf(removed));
  const kept = new Set(
    (await (await store()).getAllSyncQueueItems())
      .filter((entry) => entry.localId === undefined || !gone.has(entry.localId))
      .map((entry) => entry.tableName + '/' + entry.recordId),
  );
  await forgetUnsentWrites(removed.filter((entry) => !kept.has(entry.tableName + '/' + entry.recordId)));
}

export async function deleteFailedItems(): Promise<void> {
  const adapter = await store();
  const failed = await adapter.getSyncQueueItemsByStatus('failed');
  await forgetRecordsLeftUnsent(failed);
  await adapter.bulkDelete(SYNC_QUEUE, localIdsOf(failed));
  for (const entry of failed) {
    console.warn('[SyncEngine] Deleted failed entry: ' + entry.tableName + '/' + entry.operation + '/' + entry.recordId);
  }
  await refreshSyncStatus();
}

function isOrphaned(entry: SyncQueueEntry): boolean {
  const error = entry.lastError ?? '';
  return ORPHAN_MARKERS.some((marker) => error.includes(marker)) || (entry.status === 'failed' && entry.retryCount >= MAX_ATTEMPTS);
}

/** The entries that can never be sent: what `clearOrphanedItems` would remove. */
export async function getOrphanedItems(): Promise<SyncQueueEntry[]> {
  return (await (await store()).getAllSyncQueueItems()).filter(isOrphaned);
}

/** Entries not yet on the server: pending, failed or waiting on a conflict. */
export async function countUnsentItems(): Promise<number> {
  return (await (await store()).getAllSyncQueueItems()).length;
}

/** Removes entries that can never be sent (and the local copies of such creates); answers how many. */
export async function clearOrphanedItems(): Promise<number> {
  const adapter = await store();
  const orphaned = await getOrphanedItems();
  await forgetRecordsLeftUnsent(orphaned);
  await adapter.bulkDelete(SYNC_QUEUE, localIdsOf(orphaned));
  for (const entry of orphaned) console.info('[SyncEngine] Cleared orphaned: ' + entry.tableName + '/' + entry.recordId);
  await refreshSyncStatus();
  return orphaned.length;
}

/** The operations the synchronisation screens offer, in the order the debug object lists them. */
export const maintenanceOperations = {
  getSyncQueueItems,
  getFailedItems,
  clearSyncQueue,
  retryFailedItems,
  deleteFailedItems,
  clearOrphanedItems,
};

// ---- start-up clean-up ----

/** Failed entries whose last error was the network go back to pending. */
export async function resetNetworkAbortFailures(): Promise<number> {
  const adapter = await store();
  const entries = (await adapter.getSyncQueueItemsByStatus('failed')).filter((entry) =>
    NETWORK_ABORT_TEXTS.some((marker) => (entry.lastError ?? '').includes(marker)),
  );
  await adapter.updateSyncQueueItems(localIdsOf(entries), { status: 'pending', retryCount: 0, lastError: null });
  if (entries.length > 0) {
    console.info('[SyncEngine] Reset ' + entries.length + ' network-abort failure' + (entries.length === 1 ? '' : 's') + ' back to pending');
  }
  return entries.length;
}

/** Entries for a table the backend does not have can never be sent. */
export async function purgeMissingTableEntries(): Promise<number> {
  const adapter = await store();
  const entries = (await adapter.getAllSyncQueueItems()).filter(
    (entry) =>
      (entry.status === 'failed' || entry.status === 'pending') &&
      (entry.lastError ?? '').toLowerCase().includes(MISSING_TABLE_MARKER) &&
      localTableOf(entry.tableName),
  );
  await adapter.bulkDelete(SYNC_QUEUE, localIdsOf(entries));
  if (entries.length > 0) {
    const tables = [...new Set(entries.map((entry) => entry.tableName))];
    console.warn('[SyncEngine] Purged ' + entries.length + ' schema-cache-miss queue entries across tables: ' + tables.join(', '));
  }
  return entries.length;
}

/**
 * Of the entries with the same table, record and operation only the latest is worth sending: each carries
 * the whole record as it was then.
 */
export async function dedupeSyncQueue(): Promise<number> {
  const adapter = await store();
  const entries = (await adapter.getAllSyncQueueItems()).sort(replayOrder);
  const latest = new Map<string, SyncQueueEntry>();
  const earlier = new Map<SyncQueueEntry, SyncQueueEntry[]>();
  for (const entry of entries) {
    const key = entry.tableName + '\u0000' + entry.recordId + '\u0000' + entry.operation;
    const before = latest.get(key);
    latest.set(key, entry);
    if (before) earlier.set(entry, [...(earlier.get(before) ?? []), before]);
  }
  const keep = new Set(latest.values());
  const dropped = entries.filter((entry) => !keep.has(entry));
  // A dropped entry's version may have reached the server (its answer lost): the kept one carries it on, so
  // that the drain takes it for this device's own, not for another's change.
  for (const [entry, before] of earlier) {
    if (!keep.has(entry) || !entry.data || entry.localId === undefined) continue;
    const versions = before.flatMap((other) => versionsCarried(other.data)).map(({ [QUEUED_VERSIONS_FIELD]: _nested, ...version }) => version);
    if (versions.length === 0) continue;
    const folded = versionsCarried(entry.data).slice(1);
    await adapter.updateSyncQueueItem(entry.localId, { data: { ...entry.data, [QUEUED_VERSIONS_FIELD]: [...folded, ...versions] } });
  }
  await adapter.bulkDelete(SYNC_QUEUE, localIdsOf(dropped));
  if (dropped.length > 0) {
    console.info('[SyncEngine] Deduped sync queue: kept ' + keep.size + ', dropped ' + dropped.length + ' duplicate entries');
  }
  return dropped.length;
}

/** The start-up steps in order; each failure is logged and the next step still runs. */
export async function runStartupCleanup(): Promise<void> {
  const steps: Array<[string, () => Promise<number>]> = [
    ['reset network-abort failures', resetNetworkAbortFailures],
    ['purge missing-table entries', purgeMissingTableEntries],
    ['dedupe the sync queue', dedupeSyncQueue],
    ['queue unsent local edits', () => queueUnqueuedEdits()],
  ];
  for (const [name, step] of steps) {
    try {
      if ((await step()) > 0) await refreshSyncStatus();
    } catch (error) {
      console.error('[SyncEngine] Start-up clean-up could not ' + name + ':', errorText(error));
    }
  }
}
