// Inbound pulls of one table: the full pull that hydrates an empty table, the incremental pull of rows changed
// since the last one, and the removal of local rows the backend no longer has.
import { errorText } from '../adapters/contract';
import { inBackground } from '../background';
import { storeBackend } from '../backendPorts';
import { activeAdapter, hasLocalTable } from '../offlineDb';
import { nowIso } from '../records';
import { syncHooks } from './engineContext';
import { FULL_SYNC_AFTER_LONG_OFFLINE, removeDeletedElsewhere, startDeletionCursor } from './deletionLog';
import { replaceTableNow } from './pastDeletionLog';
import { getSyncStatus, updateSyncStatus } from './syncStatus';
import { mergeWithPendingTest, pendingLocalIds } from './merge';
import { IDS_PER_REQUEST, isMissingTable, readInBatches, readPaged, RECONCILE_ID_LIMIT } from './remoteReads';
import { sameInstant } from './instants';
import type { Row } from '../remote';

/** Never pulled or hydrated: the backend has no such table to read. */
export const NON_EXISTENT_TABLES: ReadonlySet<string> = new Set<string>();
/** Pulled by artist in the full synchronisation, never by table. */
export const ARTIST_SCOPED_TABLES: ReadonlySet<string> = new Set(['crew_members', 'rider_packs', 'artist_contacts']);
export const DELETION_RECONCILE_TABLES: ReadonlySet<string> = new Set([
  'tour_dates', 'tourvane_schedule_items', 'tourvane_contacts', 'tourvane_notes', 'tourvane_attachments',
  'tourvane_venue_details', 'venues', 'tours', 'accommodations', 'budget_snapshots',
]);
export { RECONCILE_ID_LIMIT };

async function markPulled(table: string): Promise<void> {
  await (await activeAdapter()).setSyncMeta(table, { lastSyncedAt: nowIso(), syncVersion: 0 });
}

/** Full pull of one table. Answers false when the backend refused the read; skips answer true. */
export async function hydrateTable(table: string): Promise<boolean> {
  const backend = storeBackend();
  if (!backend.isOnline() || !hasLocalTable(table)) return true;
  if (NON_EXISTENT_TABLES.has(table)) {
    console.info('[SyncEngine] Skipping hydration for non-existent table: ' + table);
    return true;
  }
  if (ARTIST_SCOPED_TABLES.has(table)) {
    console.info('[SyncEngine] Skipping direct hydration for ' + table + ' - requires artist-based sync');
    return true;
  }
  await startDeletionCursor(table);
  const { data, error } = await backend.remote.select(table);
  if (error) {
    if (isMissingTable(error)) {
      console.warn('[SyncEngine] Table ' + table + ' does not exist in database, skipping');
      return true;
    }
    console.error('[SyncEngine] Hydration failed for ' + table + ':', error.message);
    return false;
  }
  await mergeWithPendingTest(table, data ?? []);
  await markPulled(table);
  return true;
}

/**
 * Incremental pull of one table. A row's `updated_at` is the writing device's clock and a device may send
 * its edits long after making them, so no time cursor can tell which rows are new: a row edited offline
 * yesterday and sent today is older than today's last pull. The pull instead reads the id and version of
 * every row it may see and fetches in full only the rows whose version the local copy has not seen (each
 * once, whatever the order they arrive in).
 */
export async function pullSync(table: string): Promise<void> {
  const backend = storeBackend();
  if (!backend.isOnline() || !hasLocalTable(table) || NON_EXISTENT_TABLES.has(table) || ARTIST_SCOPED_TABLES.has(table)) return;
  const deletionsLost = (await removeDeletedElsewhere(table)) === 'too old';
  if (deletionsLost) {
    // This table is compared with the backend's rows at once, the others by the full synchronisation.
    try {
      await replaceTableNow(table);
    } catch (error) {
      console.warn('[SyncEngine] ' + table + ' was not compared with the backend:', errorText(error));
    }
    synchroniseInFull();
  }
  const versions = await readPaged(table, { columns: 'id,updated_at' });
  if (versions.error) {
    if (isMissingTable(versions.error)) {
      console.warn('[SyncEngine] Table ' + table + ' does not exist in database, skipping pull sync');
      return;
    }
    if (!versions.error.message.includes('updated_at')) {
      console.error('[SyncEngine] Pull sync failed for ' + table + ':', versions.error.message);
      return;
    }
    // The table has no updated_at column: read it whole.
    const whole = await backend.remote.select(table);
    if (whole.error) {
      console.error('[SyncEngine] Pull sync failed for ' + table + ':', whole.error.message);
      return;
    }
    await mergeWithPendingTest(table, whole.data ?? []);
  } else {
    const changed = await unseenVersions(table, versions.rows);
    const rows = await readInBatches(table, 'id', changed, IDS_PER_REQUEST);
    await mergeWithPendingTest(table, rows);
  }
  await markPulled(table);
  if (DELETION_RECONCILE_TABLES.has(table)) {
    try {
      await reconcileDeletions(table);
    } catch (error) {
      console.error('[SyncEngine] Deletion reconcile failed for ' + table + ':', errorText(error));
    }
  }
}

let fullSyncAfterLongOffline: Promise<boolean> | null = null;

/**
 * The device was offline longer than the backend keeps its deletion log: the full synchronisation runs (once,
 * however many tables find out) and the status says why.
 */
function synchroniseInFull(): void {
  updateSyncStatus({ lastError: FULL_SYNC_AFTER_LONG_OFFLINE });
  if (fullSyncAfterLongOffline) return;
  const run = (async () => {
    const userId = await storeBackend().remote.currentUserId();
    return userId ? syncHooks().runFullSync(userId) : false;
  })().finally(() => {
    fullSyncAfterLongOffline = null;
  });
  fullSyncAfterLongOffline = run;
  inBackground(async () => {
    if ((await run) && getSyncStatus().lastError === FULL_SYNC_AFTER_LONG_OFFLINE) updateSyncStatus({ lastError: null });
  });
}

/** Ids of the backend rows whose version differs from the one the local copy was last synced with. */
async function unseenVersions(table: string, versions: Row[]): Promise<string[]> {
  const seen = new Map(
    (await (await activeAdapter()).toArray(table)).map((row) => [String(row.id), row._lastSyncedUpdatedAt ?? row.updated_at]),
  );
  return versions
    .filter((row) => {
      const local = seen.get(String(row.id));
      return local === undefined || local === null || !sameInstant(local, row.updated_at);
    })
    .map((row) => String(row.id));
}

/**
 * Removes local rows the backend no longer returns. Never wipes: an empty answer, or one that would remove
 * more than half of the local rows, is taken as an access problem rather than real deletions. The local rows
 * are read before the backend's ids, so a row a concurrent pull brings in meanwhile is never a candidate, and
 * an id list cut short by the read limit is never taken as complete.
 */
export async function reconcileDeletions(table: string): Promise<void> {
  const adapter = await activeAdapter();
  const local = await adapter.toArray(table);
  if (local.length === 0) return;
  const { rows, error } = await readPaged(table, { columns: 'id' }, RECONCILE_ID_LIMIT);
  if (error) {
    if (!isMissingTable(error)) console.warn('[SyncEngine] Skipping deletion reconcile for ' + table + ':', error.message);
    return;
  }
  if (rows.length >= RECONCILE_ID_LIMIT) {
    console.warn(`[SyncEngine] Deletion reconcile ${table}: the backend has ${RECONCILE_ID_LIMIT} rows or more; skipping`);
    return;
  }
  const serverIds = new Set(rows.map((row) => String(row.id)));
  if (serverIds.size === 0) {
    console.warn(
      `[SyncEngine] Deletion reconcile ${table}: server returned 0 rows but local has ${local.length}; skipping to avoid wipe`,
    );
    return;
  }
  const candidates = local.filter((row) => !serverIds.has(String(row.id)) && row._pendingSync !== true);
  if (candidates.length > local.length / 2) {
    console.warn(
      `[SyncEngine] Deletion reconcile ${table}: would delete ${candidates.length} of ${local.length} local rows (>50%); ` +
        'skipping as a safety check — likely an RLS/auth mismatch rather than real deletions',
    );
    return;
  }
  if (candidates.length === 0) return;
  // A candidate edited here while the ids were read is pending now: its edit must survive.
  const pendingNow = await pendingLocalIds(adapter, table);
  const removed = candidates.filter((row) => !pendingNow.has(String(row.id))).map((row) => row.id);
  if (removed.length === 0) return;
  await adapter.bulkDelete(table, removed);
  console.info(`[SyncEngine] Deletion reconcile ${table}: removed ${removed.length} orphan local rows`);
}

const INITIAL_SYNC_MARK = '_initial_sync';

export async function hasCompletedInitialSync(): Promise<boolean> {
  const meta = await (await activeAdapter()).getSyncMeta(INITIAL_SYNC_MARK);
  return Boolean(meta?.lastSyncedAt);
}

/** Notes that a first full synchronisation completed, then takes the start-up snapshot (not awaited). */
export async function markInitialSyncComplete(): Promise<void> {
  await markPulled(INITIAL_SYNC_MARK);
  syncHooks()
    .backupBootstrap()
    .catch((error: unknown) => console.warn('[SyncEngine] Bootstrap backup failed:', errorText(error)));
}

