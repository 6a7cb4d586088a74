// Saving, restoring and deleting versions of a tour's budget. Saving and restoring are done by the backend,
// so they are refused at once offline (never held); a restore first sends this device's unsent budget
// writes and is refused while any remain, and its local clean-up never drops a row with unsent edits.
import { orThrow, remoteActions } from '../../backend/remoteActions';
import { appClient, canReachNetwork } from '../../app/wiring/appClient';
import offlineDb from '../../store/offlineDb';
import { getSyncQueueItems, processQueue } from '../../store/sync/engine';
import type { SnapshotRecord } from '../model/records';

/** The tables whose local rows of the tour a restore replaces. */
export const RESTORED_TABLES = [
  'budgets', 'budget_items', 'salary_line_items', 'accommodation_line_items', 'bus_expense_items', 'income',
  'manual_actuals', 'actual_adjustments',
] as const;

export class OfflineActionError extends Error {}
export class PendingWritesError extends Error {}

const isOnline = () => (typeof navigator === 'undefined' || navigator.onLine !== false) && canReachNetwork();

function requireOnline(action: string): void {
  if (!isOnline()) throw new OfflineActionError(`${action} requires internet connection`);
}

export async function createSnapshot(tourId: string, note: string | null, isAuto: boolean): Promise<SnapshotRecord> {
  if (isAuto && !isOnline()) throw new OfflineActionError('Autosave requires internet connection');
  if (!isAuto) requireOnline('Saving a version');
  const made = await remoteActions.call<SnapshotRecord>(
    'create_tour_budget_snapshot',
    { p_tour_id: tourId, p_change_note: note && note.trim() ? note.trim() : null, p_is_auto: isAuto },
    isAuto ? 'Autosave' : 'Saving a version',
  );
  return orThrow(made) as SnapshotRecord;
}

/** Unsent writes of this device that touch the tour's restored tables. */
async function pendingBudgetWrites(tourId: string): Promise<Set<string>> {
  const tables = new Set<string>(RESTORED_TABLES);
  const localIds = new Map<string, Set<string>>();
  for (const table of RESTORED_TABLES) {
    const rows = await offlineDb.table(table).filter((row) => row.tour_id === tourId).toArray();
    localIds.set(table, new Set(rows.map((row) => String(row.id))));
  }
  const pending = new Set<string>();
  for (const entry of await getSyncQueueItems()) {
    if (!tables.has(entry.tableName)) continue;
    const ofTour = entry.data?.tour_id === tourId || localIds.get(entry.tableName)?.has(entry.recordId);
    if (ofTour) pending.add(`${entry.tableName}/${entry.recordId}`);
  }
  return pending;
}

export async function restoreSnapshot(tourId: string, snapshotId: string): Promise<void> {
  requireOnline('Restoring a version');
  await processQueue();
  if ((await pendingBudgetWrites(tourId)).size > 0) {
    throw new PendingWritesError('Some budget changes on this device have not been sent yet. Try again once they are synced.');
  }
  orThrow(await remoteActions.call('restore_tour_budget_snapshot', { p_snapshot_id: snapshotId }, 'Restoring a version'));
  // Written meanwhile (another tab, a background write): those rows stay.
  const keep = await pendingBudgetWrites(tourId);
  for (const table of RESTORED_TABLES) {
    try {
      const handle = offlineDb.table(table);
      const rows = await handle.filter((row) => row.tour_id === tourId).toArray();
      const ids = rows.map((row) => String(row.id)).filter((id) => !keep.has(`${table}/${id}`));
      await handle.bulkDelete(ids);
    } catch (error) {
      console.warn('[BudgetVersionHistory] local wipe failed for ' + table + ':', error instanceof Error ? error.message : String(error));
    }
  }
}

export function deleteSnapshot(id: string): Promise<void> {
  return appClient.entities.BudgetSnapshot.delete(id);
}

/** Every version of the tour, not only the listed ones (at most 200), through the entity interface. */
export async function deleteAllSnapshots(tourId: string): Promise<number> {
  const all = await readSnapshots(tourId, 100_000);
  for (const snapshot of all) await appClient.entities.BudgetSnapshot.delete(snapshot.id);
  return all.length;
}

/**
 * The tour's newest versions. Versions are made on the backend, so online they are read from it (a local
 * copy would miss the ones just made); offline the local copies are listed.
 */
export async function readSnapshots(tourId: string, limit = 200): Promise<SnapshotRecord[]> {
  if (isOnline()) {
    const { data, error } = await remoteActions.read<SnapshotRecord>(
      'budget_snapshots',
      { equals: { tour_id: tourId }, order: { field: 'created_at', ascending: false }, limit },
      'Loading the versions',
    );
    if (!error) return data ?? [];
    console.warn('[BudgetVersionHistory] reading versions from the backend failed:', error.message);
  }
  const rows = (await appClient.entities.BudgetSnapshot.filter({ tour_id: tourId })) as SnapshotRecord[];
  return rows.sort((a, b) => b.created_at.localeCompare(a.created_at)).slice(0, limit);
}
