// The drain: replays the pending queue entries against the backend in the order they were made, one record's
// writes folded into one push of its latest state, and acts on each outcome. At most one drain runs;
// triggers that arrive meanwhile return at once. A write made online drains its own record at once
// (`syncRecordNow`), behind any push already under way.
import { errorText, type StorageAdapter, type SyncQueueEntry } from '../adapters/contract';
import type { Row } from '../remote';
import { syncBackend, syncHooks } from './engineContext';
import { recordConflict } from './conflicts';
import { drainSummaryLine, newDrainSummary, publishDrainSummary, type DrainSummary } from './drainSummary';
import { isForeignKeyFailure, isNetworkAbort, isPermanentFailure, isQueuedParentCreate, type Failure } from './failures';
import { instantOf } from './instants';
import { bookkeeping, replay } from './locks';
import { markLocalSynced, rebaseQueuedWrites, removeLocalRecord } from './localRecords';
import { foldRecordEntries, recordKeyOf, type RecordWrite } from './recordWrites';
import { pushWrite } from './replay';
import { recordsSemanticallyEqual } from './semanticEquality';
import { strippedFieldsMessage } from './strippedFields';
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

const describe = (write: RecordWrite) => write.tableName + '/' + write.operation + '/' + write.recordId;

class Drain {
  readonly summary: DrainSummary;
  private readonly order: SyncQueueEntry[];
  /** Records with a write that stayed queued: their later entries wait, so a record's writes keep their order. */
  private readonly held = new Set<string>();
  /** Entries settled in this drain (sent, dropped or left for later). */
  private readonly settled = new Set<SyncQueueEntry>();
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
      if (this.settled.has(entry)) continue;
      const key = recordKeyOf(entry);
      if (this.held.has(key) && !this.movedBehindParent.has(entry)) {
        this.summary.deferred += 1;
        this.settled.add(entry);
        continue;
      }
      const unsettled = this.order.filter((candidate, position) => position >= index && recordKeyOf(candidate) === key && !this.settled.has(candidate));
      const write = foldRecordEntries([...new Set(unsettled)]);
      const outcome = await pushWrite(write);
      await bookkeeping.run(async () => {
        if (outcome.kind === 'synced') await this.synced(write, outcome.sent, outcome.stripped);
        else if (outcome.kind === 'gone') await this.gone(write);
        else if (outcome.kind === 'conflict') await this.conflict(write, outcome.serverRow);
        else if (!(await this.deferBehindParent(write, outcome.failure, index))) await this.failed(write, outcome.failure);
      });
    }
  }

  private settle(write: RecordWrite): void {
    for (const member of write.members) this.settled.add(member);
  }

  private async removeEntries(entries: SyncQueueEntry[]): Promise<void> {
    for (const entry of entries) {
      if (entry.localId !== undefined) await this.store.removeSyncQueueItem(entry.localId);
    }
  }

  private async synced(write: RecordWrite, sent: Row | null, stripped: string[]): Promise<void> {
    this.settle(write);
    if (stripped.length > 0) {
      await this.keptWithoutFields(write, sent ?? {}, stripped);
      return;
    }
    await this.removeEntries(write.members);
    if (sent) {
      await markLocalSynced(write.tableName, write.recordId, sent, sent.updated_at);
      await rebaseQueuedWrites(write.tableName, write.recordId, sent.updated_at);
    }
    this.summary.synced += write.members.length;
    console.info('[SyncEngine] Synced: ' + describe(write));
  }

  /**
   * The backend took the record without fields it has no column for. Those fields live on here only: the
   * record stays pending (no pull replaces it), its latest write waits as failed with the fields named, and
   * "Retry" sends it whole once the backend knows them.
   */
  private async keptWithoutFields(write: RecordWrite, sent: Row, stripped: string[]): Promise<void> {
    const message = strippedFieldsMessage(write.tableName, stripped);
    const [latest] = write.members.slice(-1);
    const earlierFailures = (await this.store.getSyncQueueItemsByStatus('failed')).filter(
      (entry) => recordKeyOf(entry) === recordKeyOf(write) && entry.localId !== latest.localId,
    );
    await this.removeEntries([...write.members.slice(0, -1), ...earlierFailures]);
    if (latest.localId !== undefined) {
      await this.store.updateSyncQueueItem(latest.localId, {
        operation: write.operation,
        data: write.data,
        status: 'failed',
        retryCount: MAX_ATTEMPTS,
        lastError: message,
        lastKnownServerUpdatedAt: typeof sent.updated_at === 'string' ? sent.updated_at : write.lastKnownServerUpdatedAt,
      });
    }
    await rebaseQueuedWrites(write.tableName, write.recordId, sent.updated_at);
    updateSyncStatus({ lastError: message });
    this.summary.retries += 1;
    console.error('[SyncEngine] ' + message);
  }

  /** An update of a row the backend no longer has: the delete made elsewhere wins, here too. */
  private async gone(write: RecordWrite): Promise<void> {
    this.settle(write);
    await this.removeEntries(write.members);
    await removeLocalRecord(write.tableName, write.recordId);
    this.summary.synced += write.members.length;
    console.warn('[SyncEngine] ' + recordKeyOf(write) + ' was deleted on the server; the edit made here was not applied');
  }

  private async conflict(write: RecordWrite, serverRow: Row): Promise<void> {
    this.settle(write);
    if (recordsSemanticallyEqual(write.data, serverRow)) {
      await this.removeEntries(write.members);
      await markLocalSynced(write.tableName, write.recordId, write.data ?? {}, serverRow.updated_at);
      await rebaseQueuedWrites(write.tableName, write.recordId, serverRow.updated_at);
      this.summary.conflictsSpurious += 1;
      console.info('[SyncEngine] Spurious conflict swallowed: ' + recordKeyOf(write) + ' — versions are semantically equal');
      return;
    }
    for (const member of write.members) {
      if (member.localId !== undefined) await this.store.updateSyncQueueItem(member.localId, { status: 'conflicted' });
    }
    await recordConflict(write, serverRow);
    this.held.add(recordKeyOf(write));
    this.summary.conflictsReal += 1;
    console.warn('[SyncEngine] Conflict detected: ' + recordKeyOf(write));
  }

  /**
   * A create refused because its parent is missing, while the parent's own create still waits in the queue,
   * is not a lost cause: it goes behind the parent in this drain when the parent is still to come, else it
   * waits (no attempt counted) for a later drain.
   */
  private async deferBehindParent(write: RecordWrite, failure: Failure, index: number): Promise<boolean> {
    if (write.operation !== 'create' || !isPermanentFailure(failure) || !isForeignKeyFailure(failure)) return false;
    const [first] = write.members;
    let queue: SyncQueueEntry[];
    try {
      queue = await this.store.getAllSyncQueueItems();
    } catch {
      return false;
    }
    const child = { ...first, operation: write.operation, data: write.data };
    const parent = queue.find((candidate) => isQueuedParentCreate(candidate, child, failure));
    if (!parent) return false;
    this.held.add(recordKeyOf(write));
    this.summary.deferred += 1;
    const parentIndex = this.order.findIndex((candidate, position) => position > index && candidate.localId === parent.localId);
    if (parentIndex >= 0 && !this.movedBehindParent.has(first)) {
      this.movedBehindParent.add(first);
      this.order.splice(parentIndex + 1, 0, first);
    } else {
      this.settle(write);
    }
    console.info('[SyncEngine] Parent ' + recordKeyOf(parent) + ' of ' + recordKeyOf(write) + ' is not synced yet — retrying after it');
    return true;
  }

  private async failed(write: RecordWrite, failure: Failure): Promise<void> {
    this.settle(write);
    const attempt = Math.max(...write.members.map((member) => member.retryCount)) + 1;
    const message = failure.message;
    if (isNetworkAbort(failure)) {
      this.held.add(recordKeyOf(write));
      this.summary.networkAborts += 1;
      console.warn('[SyncEngine] Network abort for ' + recordKeyOf(write) + ' — keeping as pending');
      return;
    }
    console.warn('[SyncEngine] Failed to sync ' + describe(write) + ' (attempt ' + attempt + '):', message);
    if (isPermanentFailure(failure)) {
      // Shown before the entries go, so that a dropped write is never invisible.
      updateSyncStatus({ lastError: message });
      console.error('[SyncEngine] Permanent failure for ' + recordKeyOf(write) + ': ' + message);
      console.warn('[SyncEngine] Removing orphaned entry from sync queue');
      await this.removeEntries(write.members);
      this.summary.permanentFailures += 1;
      if (write.operation === 'create' && (await removeLocalRecord(write.tableName, write.recordId))) {
        console.warn('[SyncEngine] Cleaned up orphaned local record: ' + recordKeyOf(write));
      }
      return;
    }
    this.held.add(recordKeyOf(write));
    const changes =
      attempt >= MAX_ATTEMPTS
        ? { status: 'failed' as const, retryCount: attempt, lastError: message }
        : { retryCount: attempt, lastError: message };
    for (const member of write.members) {
      if (member.localId !== undefined) await this.store.updateSyncQueueItem(member.localId, changes);
    }
    if (attempt >= MAX_ATTEMPTS) console.error('[SyncEngine] Entry marked as FAILED after ' + attempt + ' attempts:', recordKeyOf(write), message);
    else this.summary.retries += 1;
    updateSyncStatus({ lastError: message });
  }
}

/** Replays the pending entries `only` selects (all of them when absent). Callers hold the replay lock. */
async function drainOnce(only?: (entry: SyncQueueEntry) => boolean): Promise<DrainSummary | null> {
  const store = await syncHooks().store();
  const entries = (await store.getSyncQueueItemsByStatus('pending')).filter((entry) => !only || only(entry)).sort(replayOrder);
  let summary: DrainSummary | null = null;
  if (entries.length > 0) {
    console.info('[SyncEngine] Processing ' + entries.length + ' pending items');
    const drain = new Drain(store, entries);
    await drain.run();
    summary = drain.summary;
    console.info(drainSummaryLine(summary));
    publishDrainSummary(summary);
  }
  await refreshSyncStatus();
  return summary;
}

async function hasSession(): Promise<boolean> {
  try {
    return Boolean(await syncBackend().ensureValidSession());
  } catch {
    return false;
  }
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
    if (!(await hasSession())) {
      console.info('[SyncEngine] No valid session — deferring queue flush');
      return;
    }
    updateSyncStatus({ syncing: true });
    try {
      await replay.run(() => drainOnce());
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

/**
 * Sends one record's queued writes now (a write made online), after any push under way. Answers whether the
 * record has nothing left in the queue. What could not be sent stays queued for the drains.
 */
export async function syncRecordNow(table: string, id: string): Promise<boolean> {
  if (!syncBackend().canReachNetwork() || !(await hasSession())) return false;
  const ofRecord = (entry: SyncQueueEntry) => entry.tableName === table && entry.recordId === id;
  try {
    const summary = await replay.run(() => drainOnce(ofRecord));
    // A record held behind another (its parent's create still queued) goes with a full drain now.
    if (summary && summary.deferred > 0) void processQueue();
  } catch (error) {
    console.error('[SyncEngine] Sending ' + table + '/' + id + ' failed:', errorText(error));
  }
  const left = (await (await syncHooks().store()).getAllSyncQueueItems()).filter(ofRecord);
  return left.length === 0;
}
