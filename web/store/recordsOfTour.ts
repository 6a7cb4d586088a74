// A tour's records go with it. The backend deletes them together with the tour, in the tour's own transaction,
// whoever deletes it: every record naming the tour (`tour_id`), and the records placed on one of its show dates,
// merchandise items or rider packs without naming it; an artist's rider pack linked to the tour stays with the
// artist, unlinked. Here the device does the same to its local copies once the tour's delete is stored and
// queued: their own queued writes go too (the tour's delete takes them along on the backend, and a create of a
// record of a tour that is gone would only be refused).
import { errorText, type StorageAdapter, type SyncQueueEntry } from './adapters/contract';
import { activeAdapter, hasLocalTable, storeTableNames } from './offlineDb';
import type { Row } from './remote';
import { CONFLICTS, SYNC_QUEUE, TABLE_SCHEMAS } from './schema';
import { bookkeeping } from './sync/locks';
import { rememberDeleted } from './sync/merge';
import { refreshSyncStatus } from './sync/syncStatus';

export const TOURS = 'tours';
const RIDER_PACKS = 'rider_packs';

/** Keys that place a record on a record of the tour (a show date, an item, a rider pack), by that record's table. */
const PLACED_ON: Readonly<Record<string, string>> = {
  tour_date_id: 'tour_dates',
  venue_id: 'tour_dates',
  item_id: 'merch_items',
  rider_pack_id: RIDER_PACKS,
};

const dataTables = () => storeTableNames().filter((table) => Object.prototype.hasOwnProperty.call(TABLE_SCHEMAS, table));

const hasText = (value: unknown) => typeof value === 'string' && value.trim() !== '';

/** A rider pack that belongs to its artist (a tour linked to it does not make it the tour's). */
const isArtistPack = (row: Row) => hasText(row.artist_id) || hasText(row.artist_name);

export interface TourRecords {
  /** Local records that go with the tour, by table. */
  removed: Map<string, Row[]>;
  /** Rider packs of the artist that stay, unlinked from the tour. */
  unlinked: Row[];
}

/** The tour's local records, as the backend deletes or unlinks them with the tour. */
export async function localRecordsOfTour(adapter: StorageAdapter, tourId: string): Promise<TourRecords> {
  const removed = new Map<string, Row[]>();
  const unlinked: Row[] = [];
  const add = (table: string, rows: Row[]) => {
    if (rows.length > 0) removed.set(table, [...(removed.get(table) ?? []), ...rows]);
  };
  for (const table of dataTables()) {
    if (table === TOURS) continue;
    const naming = await adapter.where(table, 'tour_id', tourId);
    if (table === RIDER_PACKS) {
      unlinked.push(...naming.filter(isArtistPack));
      add(table, naming.filter((row) => !isArtistPack(row)));
    } else {
      add(table, naming);
    }
  }
  // Records placed on the tour's show dates, items and packs without naming a tour (packs' own sections after
  // packs placed on nothing else, so two rounds).
  for (let round = 0; round < 2; round += 1) {
    const gone = (table: string) => new Set((removed.get(table) ?? []).map((row) => String(row.id)));
    const parents = Object.fromEntries(Object.values(PLACED_ON).map((table) => [table, gone(table)]));
    if (Object.values(parents).every((ids) => ids.size === 0)) break;
    for (const table of dataTables()) {
      const keys = TABLE_SCHEMAS[table].filter((field) => field in PLACED_ON);
      if (keys.length === 0) continue;
      const taken = gone(table);
      add(
        table,
        await adapter.filter(
          table,
          (row) => !hasText(row.tour_id) && !taken.has(String(row.id)) && keys.some((key) => parents[PLACED_ON[key]].has(String(row[key]))),
        ),
      );
    }
  }
  return { removed, unlinked };
}

/**
 * Removes the local copies of the tour's records (after the tour's own delete was stored and queued): their
 * queue entries and conflicts go with them; an artist's rider pack linked to the tour stays, unlinked, and its
 * queued writes no longer name the tour. Answers how many records went.
 */
export async function removeLocalRecordsOfTour(tourId: string): Promise<number> {
  let count = 0;
  try {
    await bookkeeping.run(async () => {
      const adapter = await activeAdapter();
      const { removed, unlinked } = await localRecordsOfTour(adapter, tourId);
      const gone = new Set([...removed].flatMap(([table, rows]) => rows.map((row) => table + '/' + String(row.id))));
      const unlinkedIds = new Set(unlinked.map((row) => String(row.id)));
      const tables = [...new Set([...removed.keys(), ...(unlinked.length > 0 ? [RIDER_PACKS] : [])])].filter(hasLocalTable);
      await adapter.transaction([...tables, SYNC_QUEUE, CONFLICTS], 'rw', async (store) => {
        for (const [table, rows] of removed) {
          const ids = rows.map((row) => row.id);
          for (const id of ids) rememberDeleted(table, String(id));
          await store.bulkDelete(table, ids);
        }
        if (unlinked.length > 0) await store.bulkPut(RIDER_PACKS, unlinked.map((row) => ({ ...row, tour_id: null })));
        const entries = await store.getAllSyncQueueItems();
        const along = entries.filter((entry) => gone.has(entry.tableName + '/' + entry.recordId));
        await store.removeSyncQueueItems(along.flatMap((entry) => (entry.localId === undefined ? [] : [entry.localId])));
        for (const entry of entries.filter((candidate) => isUnlinkedPackWrite(candidate, unlinkedIds, tourId))) {
          await store.updateSyncQueueItem(entry.localId as number, { data: { ...(entry.data ?? {}), tour_id: null } });
        }
        const conflicts = (await store.toArray(CONFLICTS)).filter((row) => gone.has(String(row.tableName) + '/' + String(row.recordId)));
        await store.bulkDelete(CONFLICTS, conflicts.map((row) => row.id));
      });
      count = gone.size;
    });
    if (count > 0) console.info('[OfflineDB] tours/' + tourId + ': ' + count + ' records of the tour removed with it');
    await refreshSyncStatus();
  } catch (error) {
    console.error('[OfflineDB] The records of tours/' + tourId + ' were not removed here:', errorText(error));
  }
  return count;
}

function isUnlinkedPackWrite(entry: SyncQueueEntry, packs: Set<string>, tourId: string): boolean {
  return entry.tableName === RIDER_PACKS && packs.has(entry.recordId) && entry.localId !== undefined && entry.data?.tour_id === tourId;
}
