// The small status object the header pill and the badges show. Listeners always get a copy, at once when they
// subscribe and after every change.
import { errorText, type QueueStatus } from '../adapters/contract';
import { CONFLICTS } from '../schema';
import { syncHooks } from './engineContext';

export interface SyncStatus {
  /** A drain is running. */
  syncing: boolean;
  /** Entries waiting to be sent. */
  pending: number;
  /** Conflict records waiting for the user. */
  conflicts: number;
  /** Entries given up after five ordinary failures. */
  failed: number;
  /** The last error a drain met, or null. */
  lastError: string | null;
}

export type SyncStatusListener = (status: SyncStatus) => void;

const initial: SyncStatus = { syncing: false, pending: 0, conflicts: 0, failed: 0, lastError: null };
let status: SyncStatus = { ...initial };
const listeners = new Set<SyncStatusListener>();

export function getSyncStatus(): SyncStatus {
  return { ...status };
}

function notify(): void {
  for (const listener of [...listeners]) {
    try {
      listener(getSyncStatus());
    } catch (error) {
      console.warn('[SyncEngine] Sync status listener failed:', errorText(error));
    }
  }
}

export function subscribeSyncStatus(listener: SyncStatusListener): () => void {
  listeners.add(listener);
  try {
    listener(getSyncStatus());
  } catch (error) {
    console.warn('[SyncEngine] Sync status listener failed:', errorText(error));
  }
  return () => {
    listeners.delete(listener);
  };
}

/** Changes some fields and tells the listeners. */
export function updateSyncStatus(changes: Partial<SyncStatus>): void {
  status = { ...status, ...changes };
  notify();
}

async function countByStatus(value: QueueStatus): Promise<number> {
  return (await (await syncHooks().store()).getSyncQueueItemsByStatus(value)).length;
}

/** Counts started so far; a count's answer is kept only when no later count has answered before it. */
let countsStarted = 0;
let newestCountKept = 0;

/**
 * Recounts the queue and the conflict records (a failed count keeps the old queue numbers). Counts overlap (a write
 * queued starts one, the drain that sends it another): an older count that answers last read the queue before the
 * send and must not bring back "1 queued" for a write the backend already has.
 */
async function recount(): Promise<void> {
  const count = ++countsStarted;
  try {
    const [pending, failed] = await Promise.all([countByStatus('pending'), countByStatus('failed')]);
    if (count < newestCountKept) return;
    newestCountKept = count;
    status = { ...status, pending, failed };
  } catch (error) {
    console.error('[SyncEngine] Failed to count sync queue:', errorText(error));
  }
  try {
    const conflicts = await (await syncHooks().store()).count(CONFLICTS);
    if (count === newestCountKept) status = { ...status, conflicts };
  } catch {
    if (count === newestCountKept) status = { ...status, conflicts: 0 };
  }
}

/** Recounts, tells the listeners and answers a copy. */
export async function refreshSyncStatus(): Promise<SyncStatus> {
  await recount();
  notify();
  return getSyncStatus();
}

/** Test support: a fresh status without listeners. */
export function resetSyncStatusForTests(): void {
  status = { ...initial };
  countsStarted = 0;
  newestCountKept = 0;
  listeners.clear();
}
