// A device away longer than the backend keeps its deletion log cannot learn what was deleted meanwhile from
// the log: the backend refuses its old cursor (410). The next full synchronisation then replaces every local
// copy the backend no longer has: each table's rows are compared with the ids the backend answers now, and the
// copies missing there go, except those holding unsent work here (an edit or a new record waiting to be sent,
// or one the backend refused), which stay until they are sent. What went is logged and told to the user. A
// replacement owed is kept in the store until one has run to its end.
import { errorText } from '../adapters/contract';
import { activeAdapter, hasLocalTable } from '../offlineDb';
import { SYNC_REFUSAL_FIELD } from '../records';
import { TABLE_SCHEMAS } from '../schema';
import { followDeletionsFrom, forgetDeletionCursor, isReplacementOwed, readDeletionCursor, replacementDone } from './deletionLog';
import { syncHooks } from './engineContext';
import { describeFailure, isNetworkAbort } from './failures';
import { bookkeeping } from './locks';
import { isMissingTable, readPaged, RECONCILE_ID_LIMIT } from './remoteReads';

/** Records removed, by table (tables with none left out). */
export type Removed = Map<string, number>;

/**
 * Replaces one table's local copies by the backend's rows: the cursor of its deletion log is taken first (a
 * deletion after it is answered by the log at the next pull), then the backend's ids are read, then the local
 * copies missing there, without unsent work, are removed. Answers how many went.
 */
async function replaceTable(table: string): Promise<number> {
  const adapter = await activeAdapter();
  const local = await adapter.toArray(table);
  if (local.length === 0) {
    // Nothing to replace; its next pull follows the log from a cursor of then.
    await forgetDeletionCursor(table);
    return 0;
  }
  const cursor = await readDeletionCursor(table);
  const { rows, error } = await readPaged(table, { columns: 'id' }, RECONCILE_ID_LIMIT);
  if (error && isMissingTable(error)) {
    await forgetDeletionCursor(table);
    return 0;
  }
  if (error) {
    // Without an answer the comparison is tried again at the next full synchronisation; a table the backend
    // refuses to list is left as it is (its copies came from somewhere this account may read them).
    const failure = describeFailure(error);
    if (isNetworkAbort(failure) || !failure.status || failure.status >= 500) throw new Error('The ids of ' + table + ' were not read: ' + error.message);
    console.warn('[SyncEngine] ' + table + ' could not be compared with the backend: ' + error.message);
    return 0;
  }
  if (rows.length >= RECONCILE_ID_LIMIT) {
    console.warn(`[SyncEngine] ${table} has ${RECONCILE_ID_LIMIT} rows or more on the backend; its local copies were not compared`);
    return 0;
  }
  const onServer = new Set(rows.map((row) => String(row.id)));
  const removed = await bookkeeping.run(async () => {
    // Read again under the writes' lock: a copy edited or queued meanwhile holds unsent work now.
    const queued = new Set((await adapter.getAllSyncQueueItems()).filter((entry) => entry.tableName === table).map((entry) => entry.recordId));
    const candidates = new Set(local.filter((row) => !onServer.has(String(row.id))).map((row) => String(row.id)));
    const gone = (await adapter.getMany(table, [...candidates]))
      .filter((row) => row._pendingSync !== true && !row[SYNC_REFUSAL_FIELD] && !queued.has(String(row.id)))
      .map((row) => row.id);
    if (gone.length > 0) await adapter.bulkDelete(table, gone);
    return gone.length;
  });
  if (cursor === null) await forgetDeletionCursor(table);
  else await followDeletionsFrom(table, cursor);
  return removed;
}

/** Removed by a pull that met the refusal first, before the full synchronisation's comparison (told with it). */
const removedBeforehand: Removed = new Map();

/** The comparison of one table, made at once by the pull that met the backend's refusal of its cursor. */
export async function replaceTableNow(table: string): Promise<void> {
  const count = await replaceTable(table);
  if (count > 0) removedBeforehand.set(table, (removedBeforehand.get(table) ?? 0) + count);
}

/** The tables of the local store whose copies are compared. */
function localTables(): string[] {
  return Object.keys(TABLE_SCHEMAS).filter(hasLocalTable);
}

/**
 * Runs the replacement owed, if any: every local table in turn. Answers the records removed, or null when none
 * was owed. A table that cannot be read fails the replacement (the mark stays for the next full
 * synchronisation); the tables replaced before it stay replaced.
 */
export async function replaceCopiesDeletedElsewhere(describe: (removed: Removed) => string): Promise<Removed | null> {
  if (!(await isReplacementOwed())) return null;
  const removed: Removed = new Map();
  for (const table of localTables()) {
    const count = (await replaceTable(table)) + (removedBeforehand.get(table) ?? 0);
    if (count > 0) removed.set(table, count);
  }
  removedBeforehand.clear();
  await replacementDone();
  const total = [...removed.values()].reduce((sum, count) => sum + count, 0);
  console.info(
    '[SyncEngine] Back after longer than the server keeps deletions: removed ' +
      total +
      ' records deleted elsewhere' +
      (total > 0 ? ' (' + [...removed].map(([table, count]) => table + ' ' + count).join(', ') + ')' : ''),
  );
  if (total > 0) {
    try {
      syncHooks().notifyUser(describe(removed));
    } catch (error) {
      console.warn('[SyncEngine] Could not tell the user what was removed:', errorText(error));
    }
  }
  return removed;
}
