// The drain: replays the pending queue entries against the backend, one at a time, in the order they were
// made, and acts on each outcome. At most one drain runs; triggers that arrive meanwhile return at once.
import { errorText, type StorageAdapter, type SyncQueueEntry } from '../adapters/contract';
import { syncBackend, syncHooks } from './engineContext';
import { recordConflict } from './conflicts';
import { drainSummaryLine, newDrainSummary, publishDrainSummary, type DrainSummary } from './drainSummary';
import {
  isForeignKeyFailure,
  isNetworkAbort,
  isPermanentFailure,
  isQueuedParentCreate,
  type Failure,
} from './failures';
import { instantOf } from './instants';
import { removeLocalRecord, markLocalSynced } from './localRecords';
import { pushEntry } from './replay';
import { recordsSemanticallyEqual } from './semanticEquality';
import { refreshSyncStatus, updateSyncStatus } from './syncStatus';

/** Ordinary failures before an entry is given up as "failed". */
export const MAX_ATTEMPTS = 5;

let draining = false;

export function isDraining(): boolean {
  return draining;
}

/** Replay order: enqueue time, then queue order for equal times. */
export function replayOrder(a: SyncQueueEntry, b: SyncQueueEntry): number {
  const x = instantOf(a.timestamp) ?? 0;
  const y = instantOf(b.timestamp) ?? 0;
  if (x !== y) return x - y;
  return (a.localId ?? 0) - (b.localId ?? 0);
}

const recordKey = (entry: SyncQueueEntry) => entry.tableName + '/' + entry.recordId;
const describe = (entry: SyncQueueEntry) => entry.tableName + '/' + entry.operation + '/' + entry.recordId;

class Drain {
  readonly summary: DrainSummary;
  private readonly order: SyncQueueEntry[];
  /** Records with an entry that stayed queued: their later entries wait, so a record's writes keep their order. */
  private readonly held = new Set<string>();
  /** Entries moved behind their parent's create in this drain (each at most once). */
  private readonly movedBehindParent = new Set<SyncQueueEntry>();

  constructor(
    private readonly store: StorageAdapter,
    entries: SyncQueueEntry[],
  ) {
    this.order = [...entries];
    this.summary = newDrainSummary(entries.length);
  }

  async run(): Promise<void> {
    for (let index = 0; index < this.order.length; index += 1) {
      const entry = this.order[index];
      if (this.held.has(recordKey(entry)) && !this.movedBehindParent.has(entry)) {
        this.summary.deferred += 1;
        continue;
      }
      const outcome = await pushEntry(entry);
      if (outcome.kind === 'synced') await this.synced(entry);
      else if (outcome.kind === 'conflict') await this.conflict(entry, outcome.serverRow);
      else await this.failed(entry, outcome.failure, index);
    }
  }

  private async removeEntry(entry: SyncQueueEntry): Promise<void> {
    if (entry.localId !== undefined) await this.store.removeSyncQueueItem(entry.localId);
  }

  private async synced(entry: SyncQueueEntry): Promise<void> {
    await this.removeEntry(entry);
    this.summary.synced += 1;
    console.info('[SyncEngine] Synced: ' + describe(entry));
  }

  private async conflict(entry: SyncQueueEntry, serverRow: Record<string, unknown>): Promise<void> {
    if (recordsSemanticallyEqual(entry.data, serverRow)) {
      await this.removeEntry(entry);
      await markLocalSynced(entry.tableName, entry.recordId, entry.data ?? {}, serverRow.updated_at);
      this.summary.conflictsSpurious += 1;
      console.info('[SyncEngine] Spurious conflict swallowed: ' + recordKey(entry) + ' — versions are semantically equal');
      return;
    }
    if (entry.localId !== undefined) await this.store.updateSyncQueueItem(entry.localId, { status: 'conflicted' });
    await recordConflict(entry, serverRow);
    this.held.add(recordKey(entry));
    this.summary.conflictsReal += 1;
    console.warn('[SyncEngine] Conflict detected: ' + recordKey(entry));
  }

  /**
   * A create refused because its parent is missing, while the parent's own create still waits in the queue,
   * is not a lost cause: it goes behind the parent in this drain when the parent is still to come, else it
   * waits (no attempt counted) for a later drain.
   */
  private async deferBehindParent(entry: SyncQueueEntry, failure: Failure, index: number): Promise<boolean> {
    if (entry.operation !== 'create' || !isForeignKeyFailure(failure)) return false;
    let queue: SyncQueueEntry[];
    try {
      queue = await this.store.getAllSyncQueueItems();
    } catch {
      return false;
    }
    const parent = queue.find((candidate) => isQueuedParentCreate(candidate, entry, failure));
    if (!parent) return false;
    this.held.add(recordKey(entry));
    this.summary.deferred += 1;
    const parentIndex = this.order.findIndex((candidate, position) => position > index && candidate.localId === parent.localId);
    if (parentIndex >= 0 && !this.movedBehindParent.has(entry)) {
      this.movedBehindParent.add(entry);
      this.order.splice(parentIndex + 1, 0, entry);
    }
    console.info('[SyncEngine] Parent ' + recordKey(parent) + ' of ' + recordKey(entry) + ' is not synced yet — retrying after it');
    return true;
  }

  private async failed(entry: SyncQueueEntry, failure: Failure, index: number): Promise<void> {
    const attempt = entry.retryCount + 1;
    const message = failure.message;
    if (isNetworkAbort(failure)) {
      this.held.add(recordKey(entry));
      this.summary.networkAborts += 1;
      console.warn('[SyncEngine] Network abort for ' + recordKey(entry) + ' — keeping as pending');
      return;
    }
    console.warn('[SyncEngine] Failed to sync ' + describe(entry) + ' (attempt ' + attempt + '):', message);
    if (isPermanentFailure(failure)) {
      if (await this.deferBehindParent(entry, failure, index)) return;
      // Shown before the entry goes, so that a dropped write is never invisible.
      updateSyncStatus({ lastError: message });
      console.error('[SyncEngine] Permanent failure for ' + recordKey(entry) + ': ' + message);
      console.warn('[SyncEngine] Removing orphaned entry from sync queue');
      await this.removeEntry(entry);
      this.summary.permanentFailures += 1;
      if (entry.operation === 'create' && (await removeLocalRecord(entry.tableName, entry.recordId))) {
        console.warn('[SyncEngine] Cleaned up orphaned local record: ' + recordKey(entry));
      }
      return;
    }
    this.held.add(recordKey(entry));
    if (entry.localId !== undefined) {
      if (attempt >= MAX_ATTEMPTS) {
        await this.store.updateSyncQueueItem(entry.localId, { status: 'failed', retryCount: attempt, lastError: message });
        console.error('[SyncEngine] Entry marked as FAILED after ' + attempt + ' attempts:', recordKey(entry), message);
      } else {
        await this.store.updateSyncQueueItem(entry.localId, { retryCount: attempt, lastError: message });
        this.summary.retries += 1;
      }
    }
    updateSyncStatus({ lastError: message });
  }
}

async function drainOnce(): Promise<void> {
  const store = await syncHooks().store();
  const entries = (await store.getSyncQueueItemsByStatus('pending')).sort(replayOrder);
  if (entries.length > 0) {
    console.info('[SyncEngine] Processing ' + entries.length + ' pending items');
    const drain = new Drain(store, entries);
    await drain.run();
    console.info(drainSummaryLine(drain.summary));
    publishDrainSummary(drain.summary);
  }
  await refreshSyncStatus();
}

/** Drains the queue once; does nothing while a drain runs, when unreachable, without a store or a session. */
export async function processQueue(): Promise<void> {
  if (draining || !syncBackend().canReachNetwork()) return;
  draining = true;
  try {
    if (!(await syncHooks().storeReady())) {
      console.warn('[SyncEngine] Database not ready, skipping queue processing');
      return;
    }
    let session: unknown = null;
    try {
      session = await syncBackend().ensureValidSession();
    } catch {
      session = null;
    }
    if (!session) {
      console.info('[SyncEngine] No valid session — deferring queue flush');
      return;
    }
    updateSyncStatus({ syncing: true });
    try {
      await drainOnce();
    } catch (error) {
      console.error('[SyncEngine] Queue processing error:', errorText(error));
      updateSyncStatus({ lastError: errorText(error) });
    } finally {
      updateSyncStatus({ syncing: false });
    }
  } finally {
    draining = false;
  }
}
