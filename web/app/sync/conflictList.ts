// The conflict records and conflicted queue entries as the synchronisation screens read and tidy them. Settling
// goes through the engine; only the clean-ups the screens own live here.
import { errorText } from '../../store/adapters/contract';
import { CONFLICTS } from '../../store/schema';
import { syncHooks } from '../../store/sync/engineContext';
import { recordsSemanticallyEqual, refreshSyncStatus, settleSpuriousConflict, type ConflictRecord } from '../../store/sync/engine';
import { versionForDisplay } from './conflictFields';

/** Every conflict record, oldest first, with its versions as records (JSON text parsed). */
export async function loadConflicts(): Promise<ConflictRecord[]> {
  const rows = await (await syncHooks().store()).toArray(CONFLICTS);
  return rows
    .map((row) => ({
      ...(row as unknown as ConflictRecord),
      localVersion: versionForDisplay(row.localVersion),
      serverVersion: versionForDisplay(row.serverVersion),
    }))
    .sort((a, b) => (a.detectedAt < b.detectedAt ? -1 : a.detectedAt > b.detectedAt ? 1 : 0));
}

/**
 * Settles the conflicts whose two versions are the same for the user (a drain before the equality rule, or an
 * edit that converged); answers the ones that remain.
 */
export async function removeSpuriousConflicts(conflicts: ConflictRecord[]): Promise<ConflictRecord[]> {
  const remaining: ConflictRecord[] = [];
  let cleaned = 0;
  for (const conflict of conflicts) {
    if (!recordsSemanticallyEqual(conflict.localVersion, conflict.serverVersion)) {
      remaining.push(conflict);
      continue;
    }
    try {
      await settleSpuriousConflict(conflict);
      cleaned += 1;
    } catch (error) {
      console.warn('[ConflictResolver] Could not auto-clean spurious conflict:', errorText(error));
      remaining.push(conflict);
    }
  }
  if (cleaned > 0) {
    await refreshSyncStatus();
    console.info('[ConflictResolver] Auto-cleaned ' + cleaned + ' spurious conflicts');
  }
  return remaining;
}

/** Conflicted entries without a conflict record wait for nothing: they go back to the queue; answers how many. */
export async function requeueConflictedEntries(): Promise<number> {
  const store = await syncHooks().store();
  const entries = await store.getSyncQueueItemsByStatus('conflicted');
  for (const entry of entries) {
    if (entry.localId !== undefined) await store.updateSyncQueueItem(entry.localId, { status: 'pending', retryCount: 0, lastError: null });
  }
  if (entries.length > 0) console.info('[SyncQueue] Re-queued ' + entries.length + ' conflicted entries without a conflict record');
  return entries.length;
}

export async function countConflictRecords(): Promise<number> {
  return (await syncHooks().store()).count(CONFLICTS);
}

export const OPEN_CONFLICT_RESOLVER_EVENT = 'open-conflict-resolver';

export function openConflictResolver(): void {
  window.dispatchEvent(new Event(OPEN_CONFLICT_RESOLVER_EVENT));
}
