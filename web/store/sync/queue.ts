// The outbound queue's storage: every write that could not reach the backend at once becomes an entry of
// `_sync_queue`, replayed later in timestamp order. Replay, conflicts and the status counters hook in through
// `onQueueChanged` and `setQueueDrainer`.
import { errorText, type LocalChange, type QueueOperation, type StoredRow, type SyncQueueEntry } from '../adapters/contract';
import { inBackground } from '../background';
import { activeAdapter } from '../offlineDb';
import { storeBackend } from '../backendPorts';
import { nowIso } from '../records';
import { hearOtherTabs, tellOtherTabs } from './tabChannel';

type Listener = () => void;

const listeners = new Set<Listener>();
let drainer: (() => Promise<void>) | null = null;

/** Called after every enqueue (the status recount lives with the engine). Answers the unsubscribe function. */
export function onQueueChanged(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

// Another tab's queue changes are this tab's too (its counters recount).
hearOtherTabs((notice) => {
  if (notice.kind !== 'queue') return;
  for (const listener of listeners) {
    try {
      listener();
    } catch (error) {
      console.warn('[SyncEngine] Queue listener failed:', error);
    }
  }
});

/** The engine's drain, started (not awaited) after an enqueue while the device is online. */
export function setQueueDrainer(drain: (() => Promise<void>) | null): void {
  drainer = drain;
}

function deepCopy(data: StoredRow): StoredRow {
  // A JSON round trip: absent and undefined fields drop out, as they would on the wire.
  return JSON.parse(JSON.stringify(data)) as StoredRow;
}

/** One write to queue: the entry's fields, and the local change stored with it (none where no copy is kept). */
export interface WriteToQueue {
  tableName: string;
  operation: QueueOperation;
  recordId: string;
  data: StoredRow | null;
  local?: LocalChange | null;
}

function newEntry({ tableName, operation, recordId, data }: WriteToQueue): SyncQueueEntry {
  const copy = data ? deepCopy(data) : null;
  const base = copy?._lastSyncedUpdatedAt;
  return {
    tableName,
    operation,
    recordId,
    data: copy,
    timestamp: nowIso(),
    status: 'pending',
    retryCount: 0,
    lastError: null,
    lastKnownServerUpdatedAt: typeof base === 'string' ? base : null,
  };
}

/**
 * Appends one entry per write, each stored together with its local change (both or neither: an unsent edit is
 * never left without the entry that sends it); answers their localIds. When the store refuses the local
 * changes, the entries are stored alone: the backend still gets the writes, and the local copies catch up at the
 * next pull. A drain starts when the device is online, unless the caller sends the records itself (`drain`
 * false: the entity interface's writes drain their own record at once).
 */
export async function queueWrites(writes: WriteToQueue[], { drain = true }: { drain?: boolean } = {}): Promise<number[]> {
  if (writes.length === 0) return [];
  const queued = writes.map((write) => ({ change: write.local ?? null, entry: newEntry(write) }));
  const adapter = await activeAdapter();
  let localIds: number[];
  try {
    localIds = await adapter.writeQueued(queued);
  } catch (error) {
    if (!queued.some(({ change }) => change)) throw error;
    console.error('[OfflineDB] Local write of ' + writes[0].tableName + ' failed; queued without it:', errorText(error));
    localIds = await adapter.writeQueued(queued.map(({ entry }) => ({ change: null, entry })));
  }
  // A new write of a record whose earlier writes were refused or given up is the user's answer to that (a
  // rename, a fix, a discard): those writes are sent again together with it.
  const records = new Set(writes.map((write) => write.tableName + '/' + write.recordId));
  const earlier = (await adapter.getSyncQueueItemsByStatus('failed')).filter(
    (other) => records.has(other.tableName + '/' + other.recordId) && other.localId !== undefined,
  );
  if (earlier.length > 0) await adapter.updateSyncQueueItems(earlier.map((other) => other.localId as number), { status: 'pending', retryCount: 0 });
  for (const listener of listeners) {
    try {
      listener();
    } catch (error) {
      console.warn('[SyncEngine] Queue listener failed:', error);
    }
  }
  tellOtherTabs({ kind: 'queue' });
  if (drain) drainQueued();
  return localIds;
}

/** Appends one entry (with the local change `local` stored with it, see queueWrites); answers its localId. */
export async function enqueueSyncOperation(
  tableName: string,
  operation: QueueOperation,
  recordId: string,
  data: StoredRow | null,
  { drain = true, local = null }: { drain?: boolean; local?: LocalChange | null } = {},
): Promise<number> {
  const [localId] = await queueWrites([{ tableName, operation, recordId, data, local }], { drain });
  return localId;
}

/** Starts a drain of the queue when online (writes queued together start one, so they go together). */
export function drainQueued(): void {
  const drain = drainer;
  if (drain && storeBackend().isOnline()) {
    inBackground(() => drain().catch((error: unknown) => console.warn('[SyncEngine] Drain after enqueue failed:', error)));
  }
}

/** Every queue entry, in replay order. */
export async function getSyncQueueEntries(): Promise<SyncQueueEntry[]> {
  return (await activeAdapter()).getAllSyncQueueItems();
}

/** Ids of records of `table` whose deletion is still waiting to be sent. */
export async function pendingDeleteIds(table: string): Promise<Set<string>> {
  const entries = await (await activeAdapter()).getSyncQueueItemsByStatus('pending');
  return new Set(entries.filter((e) => e.tableName === table && e.operation === 'delete').map((e) => e.recordId));
}
