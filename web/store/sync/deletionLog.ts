// Deletions made on other devices, learnt from the backend's deletion log. The log answers the ids of a table's
// rows deleted since a cursor (only rows this user could read); a pull removes their local copies. A copy with
// unsent edits here stays: its queued write learns of the delete when it is sent (an update finds the row gone,
// a replayed create is refused), and the drain removes it then.
import { errorText } from '../adapters/contract';
import { storeBackend } from '../backendPorts';
import { activeAdapter } from '../offlineDb';
import { nowIso } from '../records';
import { SYNC_META } from '../schema';
import { bookkeeping } from './locks';
import { isMissingTable } from './remoteReads';

/** The `_sync_meta` row that keeps a table's cursor in the deletion log (as its `syncVersion`). */
export function deletionCursorName(table: string): string {
  return '_deleted_since:' + table;
}

async function storedCursor(table: string): Promise<string | null> {
  const meta = await (await activeAdapter()).getSyncMeta(deletionCursorName(table));
  return typeof meta?.syncVersion === 'number' && meta.lastSyncedAt ? String(meta.syncVersion) : null;
}

async function storeCursor(table: string, cursor: string): Promise<void> {
  await (await activeAdapter()).setSyncMeta(deletionCursorName(table), { lastSyncedAt: nowIso(), syncVersion: Number(cursor) });
}

/** The backend's answer to a cursor older than what it still keeps of the log (it prunes the log). */
const CURSOR_TOO_OLD = 'deletion_log_cursor_too_old';

/** What the status says while a device that was offline too long synchronises in full. */
export const FULL_SYNC_AFTER_LONG_OFFLINE =
  'This device was offline longer than the server keeps its record of deletions: synchronising everything again';

type LogAnswer = { cursor: string; ids: string[] } | 'too old' | null;

/** Reads the log from the stored cursor (or only the cursor of now, when there is none). Null when it failed. */
async function readLog(table: string, after: string | null): Promise<LogAnswer> {
  const { data, error } = await storeBackend().remote.deletedSince(table, after);
  if (error || !data || typeof data.cursor !== 'string') {
    if (error?.message.includes(CURSOR_TOO_OLD)) return 'too old';
    if (error && !isMissingTable(error)) console.warn('[SyncEngine] Deletion log of ' + table + ' not read:', error.message);
    return null;
  }
  return { cursor: data.cursor, ids: Array.isArray(data.ids) ? data.ids.map(String) : [] };
}

/** The `_sync_meta` row whose presence says the device must compare its copies with the backend's rows. */
const REPLACEMENT_OWED = '_past_deletion_log';

/** Whether a log reached back no more to the device's last visit, and no full comparison has run since. */
export async function isReplacementOwed(): Promise<boolean> {
  return Boolean((await (await activeAdapter()).getSyncMeta(REPLACEMENT_OWED))?.lastSyncedAt);
}

export async function replacementDone(): Promise<void> {
  await (await activeAdapter()).remove(SYNC_META, REPLACEMENT_OWED);
}

/** The log's cursor of now (null when the log could not be read). */
export async function readDeletionCursor(table: string): Promise<string | null> {
  const log = await readLog(table, null);
  return log && log !== 'too old' ? log.cursor : null;
}

/** Follows the table's log from `cursor` on (read before the rows it is followed with). */
export async function followDeletionsFrom(table: string, cursor: string): Promise<void> {
  await storeCursor(table, cursor);
}

/** Forgets the table's cursor: its next pull follows the log from a cursor of then. */
export async function forgetDeletionCursor(table: string): Promise<void> {
  await (await activeAdapter()).remove(SYNC_META, deletionCursorName(table));
}

/**
 * Starts following the table's deletion log before a full pull reads its rows: a row deleted after the cursor
 * was taken is answered by the log at the next pull, one deleted before is not in the full pull's answer.
 */
export async function startDeletionCursor(table: string): Promise<void> {
  if ((await storedCursor(table)) !== null) return;
  const log = await readLog(table, null);
  if (log && log !== 'too old') await storeCursor(table, log.cursor);
}

/**
 * Removes the local copies of the table's records deleted elsewhere since the last read of the log, then moves
 * the cursor on. The first call only takes the cursor. Failures are logged; the cursor stays for the next pull.
 * Answers 'too old' when the backend no longer keeps the log back to the stored cursor: a comparison of every
 * table with the backend's rows is owed (kept in the store until the full synchronisation has made it), and a
 * new cursor is taken from now.
 */
export async function removeDeletedElsewhere(table: string): Promise<'too old' | void> {
  try {
    const after = await storedCursor(table);
    const log = await readLog(table, after);
    if (log === 'too old') {
      console.warn('[SyncEngine] Deletion log of ' + table + ' no longer reaches back to this device\'s last visit');
      // Kept before anything else: the comparison owed must not be lost with the old cursor.
      await (await activeAdapter()).setSyncMeta(REPLACEMENT_OWED, { lastSyncedAt: nowIso(), syncVersion: 0 });
      const fresh = await readLog(table, null);
      if (fresh && fresh !== 'too old') await storeCursor(table, fresh.cursor);
      return 'too old';
    }
    if (!log) return;
    const deleted = new Set(log.ids);
    if (deleted.size > 0) {
      // Under the writes' lock: a copy edited here meanwhile is pending by then and stays.
      await bookkeeping.run(async () => {
        const adapter = await activeAdapter();
        const removed = (await adapter.toArray(table))
          .filter((row) => deleted.has(String(row.id)) && row._pendingSync !== true)
          .map((row) => row.id);
        if (removed.length === 0) return;
        await adapter.bulkDelete(table, removed);
        console.info(`[SyncEngine] ${table}: removed ${removed.length} records deleted on another device`);
      });
    }
    await storeCursor(table, log.cursor);
  } catch (error) {
    console.warn('[SyncEngine] Deletions of ' + table + ' not applied:', errorText(error));
  }
}
