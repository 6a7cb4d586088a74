// The drain: replays the pending queue entries against the backend in the order they were made, one record's
// writes folded into one push of its latest state, and acts on each outcome. Writes of one table and one kind
// that are ready together (no earlier write of their record, no parent still to be created) go in one request. At most one drain runs;
// triggers that arrive meanwhile return at once. A write made online drains its own record at once
// (`syncRecordNow`), behind any push already under way.
import { errorText, type StorageAdapter, type SyncQueueEntry } from '../adapters/contract';
import { SYNC_QUEUE } from '../schema';
import type { Row } from '../remote';
import { syncBackend, syncHooks } from './engineContext';
import { recordConflict } from './conflicts';
import { deletedElsewhereNotice, drainSummaryLine, newDrainSummary, publishDrainSummary, type DrainSummary } from './drainSummary';
import { isForeignKeyFailure, isNetworkAbort, isPermanentFailure, isQueuedParentCreate, type Failure } from './failures';
import { bookkeeping, replay } from './locks';
import { markLocalRefused, markLocalSynced, markManySynced, rebaseQueuedWrites, rebaseQueuedWritesIn, removeLocalRecord } from './localRecords';
import { foldRecordEntries, recordKeyOf, type RecordWrite } from './recordWrites';
import { pushBatch } from './batchReplay';
import { pushWrite, type PushOutcome } from './replay';
import { onQueueChanged } from './queue';
import { recordsSemanticallyEqual } from './semanticEquality';
import { strippedFieldsMessage } from './strippedFields';
import { queueUnqueuedEdits } from './unqueuedEdits';
import { inBackground } from '../background';
import { tellOtherTabs } from './tabChannel';
import { refreshSyncStatus, updateSyncStatus } from './syncStatus';

/** Ordinary failures before an entry is given up as "failed". */
export const MAX_ATTEMPTS = 5;

let draining = false;

export function isDraining(): boolean {
  return draining;
}

/**
 * Replay order: the order the writes were made in, which is the queue's own sequence. The entry's timestamp is
 * the device's clock, which a correction may set back between two edits; it decides nothing here.
 */
export function replayOrder(a: SyncQueueEntry, b: SyncQueueEntry): number {
  return (a.localId ?? 0) - (b.localId ?? 0);
}

/** What the backend refused in one drain, by record (`table/id`): the reason it gave. */
export type Refusals = Map<string, Failure>;

const localIdsOf = (entries: SyncQueueEntry[]): number[] => entries.flatMap((entry) => (entry.localId === undefined ? [] : [entry.localId]));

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
  /** Queued creates not on the backend yet, by record id: a record that refers to one waits behind it. */
  private readonly unsentCreates = new Map<string, SyncQueueEntry>();
  readonly refusals: Refusals = new Map();

  /** Each record's places in `order` (rebuilt when an entry moves behind its parent). */
  private slots = new Map<string, number[]>();
  /** The queue as read when the drain began, less the entries it removed; stale once anything is queued. */
  private readonly queue: Map<number, SyncQueueEntry>;
  private queueChanged = false;
  /** The highest localId of the queue as read: a higher one was queued since (perhaps by another tab). */
  private readonly lastKnownLocalId: number;
  readonly stopWatching: () => void;

  constructor(
    private readonly store: StorageAdapter,
    entries: SyncQueueEntry[],
    queue: SyncQueueEntry[],
  ) {
    this.queue = new Map(queue.flatMap((entry) => (entry.localId === undefined ? [] : [[entry.localId, entry] as const])));
    this.lastKnownLocalId = Math.max(0, ...this.queue.keys());
    this.stopWatching = onQueueChanged(() => {
      this.queueChanged = true;
    });
    this.order = [...entries];
    this.summary = newDrainSummary(entries.length);
    for (const entry of queue) {
      if (entry.operation === 'create') this.unsentCreates.set(entry.recordId, entry);
    }
    this.placeRecords();
  }

  private placeRecords(): void {
    this.slots = new Map();
    for (const [position, entry] of this.order.entries()) {
      const key = recordKeyOf(entry);
      const places = this.slots.get(key);
      if (places) places.push(position);
      else this.slots.set(key, [position]);
    }
  }

  /** Puts `entry` again right behind `position` (the parent's create it waits for). */
  private moveBehind(entry: SyncQueueEntry, position: number): void {
    this.movedBehindParent.add(entry);
    this.order.splice(position + 1, 0, entry);
    this.placeRecords();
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
      const write = this.writeFrom(index);
      if (this.waitsForParent(write, index)) continue;
      const batch = [write, ...this.companions(write, index)];
      const outcomes = batch.length === 1 ? [await pushWrite(write)] : await pushBatch(batch);
      await bookkeeping.run(() => this.settleBatch(batch, outcomes, index));
    }
  }

  /** The record's unsettled entries from `index` on, folded into one write. */
  private writeFrom(index: number): RecordWrite {
    const places = this.slots.get(recordKeyOf(this.order[index])) ?? [];
    const unsettled = places.filter((position) => position >= index).map((position) => this.order[position]).filter((entry) => !this.settled.has(entry));
    return foldRecordEntries([...new Set(unsettled)]);
  }

  /**
   * Acts on a batch's outcomes. The writes the backend took as they were are settled together: their queue
   * entries removed, their local copies marked and their records' later writes rebased in one transaction of
   * the store, with one read of the queue. The others (gone, conflict, refused, kept without fields) one by one.
   */
  private async settleBatch(batch: RecordWrite[], outcomes: PushOutcome[], index: number): Promise<void> {
    const confirmed: Array<{ write: RecordWrite; sent: Row | null }> = [];
    for (const [position, write] of batch.entries()) {
      const outcome = outcomes[position];
      if (outcome.kind === 'synced' && outcome.stripped.length === 0) confirmed.push({ write, sent: outcome.sent });
      else await this.settleOutcome(write, outcome, index);
    }
    if (confirmed.length > 0) await this.syncedTogether(confirmed);
  }

  /**
   * Later writes that can go in one request with `first`: of the same table and kind, the first unsettled
   * write of their record, not held, and not referring to a create still to reach the backend.
   */
  private companions(first: RecordWrite, index: number): RecordWrite[] {
    const found: RecordWrite[] = [];
    const seen = new Set<string>([recordKeyOf(first)]);
    for (let position = index + 1; position < this.order.length; position += 1) {
      const entry = this.order[position];
      const key = recordKeyOf(entry);
      if (this.settled.has(entry) || seen.has(key)) continue;
      seen.add(key);
      if (entry.tableName !== first.tableName || this.held.has(key)) continue;
      const write = this.writeFrom(position);
      if (write.operation !== first.operation || this.parentStillToCreate(write)) continue;
      found.push(write);
    }
    return found;
  }

  private async settleOutcome(write: RecordWrite, outcome: PushOutcome, index: number): Promise<void> {
    if (outcome.kind === 'synced') await this.keptWithoutFields(write, outcome.sent ?? {}, outcome.stripped);
    else if (outcome.kind === 'gone') await this.gone(write);
    else if (outcome.kind === 'conflict') await this.conflict(write, outcome.serverRow);
    else if (!(await this.deferBehindParent(write, outcome.failure, index))) await this.failed(write, outcome.failure);
  }

  private settle(write: RecordWrite): void {
    for (const member of write.members) this.settled.add(member);
  }

  /**
   * A record that refers to a record whose create has not reached the backend (refused, failed, or still to
   * come in this drain) is not sent before it: it goes behind that create when the create comes later in this
   * drain, else it waits, untouched, for a later drain. It never fails with an error of its own meanwhile.
   */
  private parentStillToCreate(write: RecordWrite): SyncQueueEntry | undefined {
    if (write.operation === 'delete') return undefined;
    const references = Object.values(write.data ?? {}).filter((value): value is string => typeof value === 'string');
    return references.map((id) => this.unsentCreates.get(id)).find((entry) => entry && entry.recordId !== write.recordId);
  }

  private waitsForParent(write: RecordWrite, index: number): boolean {
    const parent = this.parentStillToCreate(write);
    if (!parent) return false;
    const [first] = write.members;
    const parentIndex = this.order.findIndex((candidate, position) => position > index && candidate.localId === parent.localId);
    if (parentIndex >= 0 && !this.movedBehindParent.has(first)) {
      this.moveBehind(first, parentIndex);
    } else {
      this.settle(write);
      this.held.add(recordKeyOf(write));
    }
    this.summary.deferred += 1;
    console.info('[SyncEngine] ' + recordKeyOf(write) + ' waits behind ' + recordKeyOf(parent) + ', which is not on the server yet');
    return true;
  }

  private async removeEntries(entries: SyncQueueEntry[]): Promise<void> {
    await this.store.removeSyncQueueItems(localIdsOf(entries));
  }

  /** Writes the backend took whole: see settleBatch. */
  private async syncedTogether(confirmed: Array<{ write: RecordWrite; sent: Row | null }>): Promise<void> {
    const members = confirmed.flatMap(({ write }) => write.members);
    const removed = new Set(localIdsOf(members));
    const marked = confirmed.flatMap(({ write, sent }) =>
      sent ? [{ table: write.tableName, id: write.recordId, sent, serverUpdatedAt: sent.updated_at }] : [],
    );
    const tables = [SYNC_QUEUE, ...new Set(marked.map(({ table }) => table))];
    await this.store.transaction(tables, 'rw', async (store) => {
      // Marked before their entries go: a stop in between leaves an entry that sends the same version again,
      // never an unsent copy without its entry.
      await markManySynced(store, marked);
      await store.removeSyncQueueItems([...removed]);
      for (const localId of removed) this.queue.delete(localId);
      if (marked.length > 0) {
        // The queue is read again only when something was queued since the drain began, here or in another
        // tab over the same store.
        if (!this.queueChanged && (await store.lastSyncQueueLocalId()) > this.lastKnownLocalId) this.queueChanged = true;
        const left = this.queueChanged
          ? (await store.getAllSyncQueueItems()).filter((entry) => entry.localId === undefined || !removed.has(entry.localId))
          : [...this.queue.values()];
        await rebaseQueuedWritesIn(store, left, marked);
      }
    });
    for (const { write } of confirmed) {
      this.settle(write);
      if (write.operation === 'create') this.unsentCreates.delete(write.recordId);
    }
    this.summary.synced += members.length;
    const [{ write: first }] = confirmed;
    console.info('[SyncEngine] Synced: ' + (confirmed.length === 1 ? describe(first) : confirmed.length + ' records of ' + first.tableName + ' (' + first.operation + ')'));
  }

  /**
   * The backend took the record without fields it has no column for. Those fields live on here only: the
   * record stays pending (no pull replaces it), its latest write waits as failed with the fields named, and
   * "Retry" sends it whole once the backend knows them.
   */
  private async keptWithoutFields(write: RecordWrite, sent: Row, stripped: string[]): Promise<void> {
    this.settle(write);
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
    this.summary.deletedElsewhere += 1;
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
      this.moveBehind(first, parentIndex);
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
    this.held.add(recordKeyOf(write));
    if (isPermanentFailure(failure)) {
      // Refused: sending it again as it is would change nothing, but the work stays on this device. The record
      // keeps its edits, marked with the backend's reason; its writes wait as failed until the user changes
      // the record (which sends it again), retries, or discards it. Records that refer to it wait behind it.
      console.error('[SyncEngine] Permanent failure for ' + recordKeyOf(write) + ': ' + message + ' — kept on this device, not sent');
      await this.store.updateSyncQueueItems(localIdsOf(write.members), { status: 'failed', retryCount: attempt, lastError: message });
      await markLocalRefused(write.tableName, write.recordId, message);
      this.refusals.set(recordKeyOf(write), failure);
      this.summary.permanentFailures += 1;
      updateSyncStatus({ lastError: message });
      return;
    }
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

interface DrainResult {
  summary: DrainSummary;
  refusals: Refusals;
  /** Edits of the drained records queued again because no entry carried them any more. */
  repaired: number;
}

/** Replays the pending entries `only` selects (all of them when absent). Callers hold the replay lock. */
async function drainOnce(only?: (entry: SyncQueueEntry) => boolean): Promise<DrainResult | null> {
  const store = await syncHooks().store();
  const queue = await store.getAllSyncQueueItems();
  const entries = queue.filter((entry) => entry.status === 'pending' && (!only || only(entry))).sort(replayOrder);
  let result: DrainResult | null = null;
  if (entries.length > 0) {
    console.info('[SyncEngine] Processing ' + entries.length + ' pending items');
    const drain = new Drain(store, entries, queue);
    try {
      await drain.run();
    } finally {
      drain.stopWatching();
    }
    // An edit of these records stored here whose entry is gone (one sent before it, the copy already newer,
    // say) must still go: it is queued again for the next drain.
    const repaired = await bookkeeping.run(() => queueUnqueuedEdits(entries.map(recordKeyOf)));
    result = { summary: drain.summary, refusals: drain.refusals, repaired };
    console.info(drainSummaryLine(drain.summary));
    publishDrainSummary(drain.summary);
    tellOtherTabs({ kind: 'queue' });
    const notice = deletedElsewhereNotice(drain.summary);
    if (notice) syncHooks().notifyUser(notice);
  }
  await refreshSyncStatus();
  return result;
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
      const result = await replay.run(() => drainOnce());
      if (result && result.repaired > 0) await replay.run(() => drainOnce());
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

/** What sending one record now came to: nothing of it left in the queue, or the backend's refusal. */
export interface SentNow {
  sent: boolean;
  refusal: Failure | null;
}

/**
 * Sends one record's queued writes now (a write made online), after any push under way. What could not be sent
 * stays queued for the drains; a refusal of the backend is answered as such.
 */
export async function syncRecordNow(table: string, id: string): Promise<SentNow> {
  if (!syncBackend().canReachNetwork() || !(await hasSession())) return { sent: false, refusal: null };
  const ofRecord = (entry: SyncQueueEntry) => entry.tableName === table && entry.recordId === id;
  let refusal: Failure | null = null;
  let drained = false;
  try {
    const result = await replay.run(() => drainOnce(ofRecord));
    drained = result !== null;
    refusal = result?.refusals.get(table + '/' + id) ?? null;
    // A record held behind another (its parent's create still queued), or an edit queued again, goes with a
    // full drain now.
    if (result && (result.summary.deferred > 0 || result.repaired > 0)) inBackground(processQueue);
  } catch (error) {
    console.error('[SyncEngine] Sending ' + table + '/' + id + ' failed:', errorText(error));
  }
  const queue = await (await syncHooks().store()).getAllSyncQueueItems();
  const left = queue.filter(ofRecord);
  // Records that waited for this one (a refused artist renamed, say) go now that it is on the backend, before
  // the write answers: a later write of one of them then finds it settled, sent or refused.
  if (drained && left.length === 0 && queue.some((entry) => entry.status === 'pending' && Object.values(entry.data ?? {}).includes(id))) await processQueue();
  return { sent: left.length === 0, refusal };
}
