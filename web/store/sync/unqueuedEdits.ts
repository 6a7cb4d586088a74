// The rule that no unsent edit waits without the queue entry that sends it. A local copy with unsent edits
// (pending) must have a queue entry carrying its version (or its record's delete). Writes store both together;
// a store written before they did (a stop between the two), or an entry cleared while the copy already held a
// later edit, is put right here: at start-up over the whole store, and after each drain over the records it
// sent.
import type { SyncQueueEntry } from '../adapters/contract';
import { TABLE_SCHEMAS } from '../schema';
import type { Row } from '../remote';
import { localTableOf, syncHooks } from './engineContext';
import { sameInstant } from './instants';
import { enqueueSyncOperation } from './queue';

const keyOf = (table: string, id: unknown) => table + '/' + String(id);

/** Whether one of the record's entries sends this version of it, or deletes it. */
function carried(entries: SyncQueueEntry[] | undefined, row: Row): boolean {
  return (entries ?? []).some((entry) => entry.operation === 'delete' || sameInstant(entry.data?.updated_at, row.updated_at));
}

/**
 * Queues every pending local copy whose version no queue entry carries: as a create when the backend never
 * confirmed a version of it, else as an update based on the version it last confirmed. `records` (table/id)
 * limits the check to those records; all pending copies otherwise. Answers how many were queued.
 */
export async function queueUnqueuedEdits(records?: Iterable<string>): Promise<number> {
  const store = await syncHooks().store();
  const byRecord = new Map<string, SyncQueueEntry[]>();
  for (const entry of await store.getAllSyncQueueItems()) {
    const key = keyOf(entry.tableName, entry.recordId);
    byRecord.set(key, [...(byRecord.get(key) ?? []), entry]);
  }
  const candidates = new Map<string, string[]>();
  if (records) {
    for (const key of records) {
      const [table, ...rest] = key.split('/');
      candidates.set(table, [...(candidates.get(table) ?? []), rest.join('/')]);
    }
  }
  let queued = 0;
  for (const table of records ? candidates.keys() : Object.keys(TABLE_SCHEMAS)) {
    if (!localTableOf(table)) continue;
    const ids = candidates.get(table);
    const rows = ids ? await store.getMany(table, ids) : await store.where(table, '_pendingSync', true);
    for (const row of rows) {
      const key = keyOf(table, row.id);
      if (row._pendingSync !== true || carried(byRecord.get(key), row)) continue;
      const seen = typeof row._lastSyncedUpdatedAt === 'string' && row._lastSyncedUpdatedAt !== '';
      await enqueueSyncOperation(table, seen ? 'update' : 'create', String(row.id), row, { drain: false });
      console.warn('[SyncEngine] Queued an edit of ' + key + ' that was stored here but not queued');
      queued += 1;
    }
  }
  return queued;
}
