// The entity interface: the one door through which pages read and write records, one API per entity built
// from the table name alone. Reads answer from the local store and refresh it in the background
// (entityReads.ts, cacheRefresh.ts); writes land locally and in the outbound queue, and go to the backend at
// once when it is reachable (entityWrites.ts). Pages never see which happened.
import { errorText } from './adapters/contract';
import { settleBackgroundWork } from './background';
import { storeBackend } from './backendPorts';
import { subscribeToChanges } from './cacheRefresh';
import { createEntityReads, type EntityReads } from './entityReads';
import { ENTITY_DECLARATIONS, type EntityName, type EntityRecord } from './entityMap';
import { createEntityWrites, type EntityWrites } from './entityWrites';
import { clearHydrationState, ensureHydrated } from './hydration';
import { activeAdapter, hasLocalTable, storeTableNames } from './offlineDb';
import { removeLocalRecordsOfTour, TOURS } from './recordsOfTour';
import type { RealtimeChange, Row } from './remote';
import { SYNC_META } from './schema';
import { lastFullSyncKey, runFullSync } from './sync/fullSync';
import { hydrateTable, markInitialSyncComplete } from './sync/pull';
import { storageSet } from './webStorage';

export type { ListOptions, SelectOptions } from './entityReads';

export interface EntityApi<R extends Row = Row> extends EntityReads<R>, EntityWrites<R> {
  subscribe(callback: (change: RealtimeChange) => void): unknown;
}

/** Tables whose day-sheet rows belong to one show date. */
export const SHOW_DATE_TABLES = [
  'tourvane_schedule_items',
  'tourvane_notes',
  'tourvane_contacts',
  'tourvane_venue_details',
  'tourvane_tasks',
  'guest_list_entries',
  'guest_list_limits',
] as const;

const PERMISSION_TABLES = ['tour_members', 'artist_members', 'user_module_access'] as const;

export function createEntityApi<R extends Row = Row>(table: string): EntityApi<R> {
  const writes = createEntityWrites<R>(table);
  return {
    ...createEntityReads<R>(table),
    ...writes,
    ...(table === TOURS ? { delete: withRecordsOfTour(writes.delete) } : {}),
    subscribe: (callback) => subscribeToChanges(table, callback),
  };
}

/** A tour's delete takes its records along, once the delete itself is stored (a refused delete takes nothing). */
function withRecordsOfTour(deleteTour: (id: string) => Promise<void>): (id: string) => Promise<void> {
  return async (id) => {
    await deleteTour(id);
    await removeLocalRecordsOfTour(id);
  };
}

const online = () => storeBackend().isOnline();

// ---- every entity ----

export type Entities = { [N in EntityName]: EntityApi<EntityRecord<N>> };

export const entities: Entities = Object.fromEntries(
  Object.entries(ENTITY_DECLARATIONS).map(([name, declaration]) => [name, createEntityApi(declaration.table)]),
) as Entities;

// ---- other operations of the entity interface ----

/** Drops the local day-sheet rows of one show date so that its next read fetches them again. */
export async function clearTableCacheForVenue(tourId: string, showDateId: string): Promise<void> {
  const adapter = await activeAdapter();
  const tables = SHOW_DATE_TABLES.filter(hasLocalTable);
  for (const table of tables) {
    let rows: Row[];
    try {
      rows = await adapter.whereMultiple(table, { tour_id: tourId, venue_id: showDateId });
    } catch {
      rows = await adapter.where(table, 'venue_id', showDateId);
    }
    // Rows with unsent edits stay: dropping them would hide the user's work until the queue is replayed.
    const removable = rows.filter((row) => row._pendingSync !== true).map((row) => row.id);
    await adapter.bulkDelete(table, removable);
  }
  await adapter.bulkDelete(SYNC_META, tables);
  clearHydrationState(tables);
  console.info('[supabaseClient] Cleared IndexedDB cache for venue:', showDateId);
}

/** Full pull of the permission tables, one after another. */
export async function hydratePermissionTables(): Promise<void> {
  if (!online()) return;
  for (const table of PERMISSION_TABLES) {
    try {
      await hydrateTable(table);
    } catch (error) {
      console.error('[OfflineDB] Failed to hydrate ' + table + ':', errorText(error));
    }
  }
}

/** Full synchronisation now, for the signed-in user. */
export async function forceFullSync(): Promise<boolean> {
  try {
    const userId = await storeBackend().remote.currentUserId();
    if (!userId) {
      console.warn('[Sync] No authenticated user');
      return false;
    }
    clearHydrationState(storeTableNames());
    const ok = await runFullSync(userId);
    if (ok) {
      storageSet(lastFullSyncKey(userId), String(Date.now()));
      await markInitialSyncComplete();
    }
    return ok;
  } catch (error) {
    console.error('[Sync] Force sync failed:', errorText(error));
    return false;
  }
}

export { clearHydrationState, ensureHydrated, settleBackgroundWork };
