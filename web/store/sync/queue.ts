// The outbound queue's storage: every write that could not reach the backend at once becomes an entry of
// `_sync_queue`, replayed later in timestamp order. Replay, conflicts and the status counters hook in through
// `onQueueChanged` and `setQueueDrainer`.
import type { QueueOperation, StoredRow, SyncQueueEntry } from '../adapters/contract';
import { activeAdapter } from '../offlineDb';
import { storeBackend } from '../backendPorts';
import { nowIso } from '../records';

type Listener = () => void;

const listeners = new Set<Listener>();
let drainer: (() => Promise<void>) | null = null;

/** Called after every enqueue (the status recount lives with the engine). Answers the unsubscribe function. */
export function onQueueChanged(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** The engine's drain, started (not awaited) after an enqueue while the device is online. */
export function setQueueDrainer(drain: (() => Promise<void>) | null): void {
  drainer = drain;
}

function deepCopy(data: StoredRow): StoredRow {
  // A JSON round trip: absent and undefined fields drop out, as they would on the wire.
  return JSON.parse(JSON.stringify(data)) as StoredRow;
}

/**
 * Appends one entry; answers its localId. A drain starts when the device is online, unless the caller sends
 * the record itself (`drain` false: the entity interface's writes drain their own record at once).
 */
export async function enqueueSyncOperation(
  tableName: string,
  operation: QueueOperation,
  recordId: string,
  data: StoredRow | null,
  { drain = true }: { drain?: boolean } = {},
): Promise<number> {
  const copy = data ? deepCopy(data) : null;
  const base = copy?._lastSyncedUpdatedAt;
  const entry: SyncQueueEntry = {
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
  const adapter = await activeAdapter();
  const localId = await adapter.addToSyncQueue(entry);
  // A new write of a record whose earlier writes were refused or given up is the user's answer to that (a
  // rename, a fix, a discard): those writes are sent again together with it.
  const earlier = (await adapter.getSyncQueueItemsByStatus('failed')).filter(
    (other) => other.tableName === tableName && other.recordId === recordId && other.localId !== undefined,
  );
  if (earlier.length > 0) await adapter.updateSyncQueueItems(earlier.map((other) => other.localId as number), { status: 'pending', retryCount: 0 });
  for (const listener of listeners) {
    try {
      listener();
    } catch (error) {
      console.warn('[SyncEngine] Queue listener failed:', error);
    }
  }
  if (drain) drainQueued();
  return localId;
}

/** Starts a drain of the queue when online (writes queued together start one, so they go together). */
export function drainQueued(): void {
  if (drainer && storeBackend().isOnline()) {
    drainer().catch((error: unknown) => console.warn('[SyncEngine] Drain after enqueue failed:', error));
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
