// The full synchronisation of everything a user can see: the profile, the user's artists and their crew,
// riders and contacts, the artists' tours and every tour-scoped table, the show dates' day sheets and guest
// lists, advancing, and finally the images pages show offline. It runs after sign-in, after reconnection and
// on demand; at most one runs at a time and callers arriving meanwhile share its answer. Every table is written
// page by page as the pages arrive (the next page is read meanwhile), and the progress moves with each page.
import { errorText } from '../adapters/contract';
import { storeBackend } from '../backendPorts';
import type { Row } from '../remote';
import { discoverArtists } from './artistDiscovery';
import { syncHooks } from './engineContext';
import { addInitialSyncRecords, completeInitialSyncStep, updateInitialSyncProgress } from './initialSyncProgress';
import { buildWriteAhead, mergeSerialized } from './merge';
import { collectImageUrls } from './imageUrls';
import { hydrateTable } from './pull';
import { isReplacementOwed } from './deletionLog';
import { replaceCopiesDeletedElsewhere, type Removed } from './pastDeletionLog';
import {
  forEachPage,
  forEachPageInBatches,
  IDS_PER_REQUEST,
  ReadAhead,
  readPaged,
  startPaging,
  valuesOf,
  type PageHandler,
  type Paging,
} from './remoteReads';
import { verifyLocalData } from './syncVerification';
import { TrailingWrites } from './trailingWrites';

export const SYNC_COMPLETE_EVENT = 'syncComplete';
export const NETWORK_LOST = 'Network lost during sync';

/** Read by artist, never by table (crew by artist name, the others by artist id). */
const ARTIST_TABLES: Array<[table: string, label: string, field: 'artist_name' | 'artist_id']> = [
  ['crew_members', 'Crew members', 'artist_name'],
  ['rider_packs', 'Rider packs', 'artist_id'],
  ['artist_contacts', 'Artist contacts', 'artist_id'],
];

/** Read by `tour_id`, in this order. */
export const TOUR_TABLES: Array<[table: string, label: string]> = [
  ['tour_dates', 'Tour dates'],
  ['expenses', 'Expenses'],
  ['income', 'Income'],
  ['budgets', 'Budgets'],
  ['budget_items', 'Budget items'],
  ['budget_allocations', 'Budget allocations'],
  ['salary_line_items', 'Salaries'],
  ['accommodation_line_items', 'Accommodation costs'],
  ['bus_expense_items', 'Bus expenses'],
  ['manual_actuals', 'Manual actuals'],
  ['actual_adjustments', 'Actual adjustments'],
  ['cash_entries', 'Cash entries'],
  ['travel_plans', 'Travel plans'],
  ['advance_contact_groups', 'Advance contacts'],
  ['advance_requests', 'Advance requests'],
  ['tour_members', 'Tour members'],
  ['custom_budget_categories', 'Custom budget categories'],
];

/** Day-sheet tables, also read by `tour_id`. */
export const DAY_SHEET_TABLES: Array<[table: string, label: string]> = [
  ['tourvane_venue_details', 'Venue details'],
  ['tourvane_travel_info', 'Travel info'],
  ['tourvane_schedule_items', 'Schedules'],
  ['tourvane_contacts', 'Venue contacts'],
  ['tourvane_attachments', 'Attachments'],
  ['tourvane_notes', 'Notes'],
  ['accommodations', 'Accommodations'],
];

/** Read by `rider_pack_id`. */
export const RIDER_TABLES: Array<[table: string, label: string]> = [
  ['rider_stage_plots', 'Stage plots'],
  ['rider_channels', 'Channel lists'],
  ['rider_hospitality', 'Hospitality riders'],
  ['rider_backline', 'Backline'],
  ['rider_attachments', 'Rider attachments'],
];

/** Every counted step: the tables above, the guest lists, and advance responses, form templates and images. */
export const FULL_SYNC_STEPS =
  ARTIST_TABLES.length + TOUR_TABLES.length + 1 + DAY_SHEET_TABLES.length + RIDER_TABLES.length + 3;

interface Run {
  userId: string;
  result: Promise<boolean>;
}

let running: Run | null = null;

const online = () => storeBackend().isOnline();

export function isSyncInProgress(): boolean {
  return running !== null;
}

function fireSyncComplete(detail: Record<string, unknown>): void {
  if (typeof window !== 'undefined') window.dispatchEvent(new CustomEvent(SYNC_COMPLETE_EVENT, { detail }));
}

/** The full synchronisation for `userId`: true on success, false otherwise; never throws. */
export async function syncAllUserData(userId: string): Promise<boolean> {
  if (!online()) {
    console.warn('[SyncEngine] Cannot sync - offline');
    return false;
  }
  while (running) {
    const current = running;
    // A run for another account (a sign-in while the previous user's run was still going) answers nothing
    // about this user: wait for it to end, then run our own.
    if (current.userId !== userId) {
      await current.result;
      continue;
    }
    console.info('[SyncEngine] Sync already in progress, waiting for it to complete...');
    if (await current.result) return true;
    console.info('[SyncEngine] Previous sync failed, continuing with new sync...');
  }
  const run: Run = { userId, result: runOnce(userId) };
  running = run;
  try {
    return await run.result;
  } finally {
    if (running === run) running = null;
  }
}

/** Waits for a running full synchronisation, at most `timeoutMs`; never throws. */
export async function waitForSync(timeoutMs = 5000): Promise<void> {
  const current = running;
  if (!current) return;
  console.info('[SyncEngine] Waiting for in-progress sync to complete...');
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timedOut = new Promise<'timeout'>((resolve) => {
    timer = setTimeout(() => resolve('timeout'), timeoutMs);
  });
  try {
    const outcome = await Promise.race([current.result, timedOut]);
    if (outcome === 'timeout') console.warn('[SyncEngine] Sync wait timed out after', timeoutMs, 'ms - proceeding anyway');
    else if (!outcome) console.warn('[SyncEngine] The sync waited for failed');
  } catch (error) {
    console.warn('[SyncEngine] The sync waited for failed:', errorText(error));
  } finally {
    clearTimeout(timer);
  }
}

function requireNetwork(): void {
  if (!online()) throw new Error(NETWORK_LOST);
}

function step(current: string): void {
  updateInitialSyncProgress({ current });
}

/** The run's writes of tables' last pages, still under way while the next table is read. */
const trailing = new TrailingWrites();

/**
 * Writes a page of backend rows locally (with the pending test) and counts the records saved. A page that
 * more pages follow is awaited, so reading stays one page ahead of writing; a table's last page is written
 * while the run goes on to the next table (the writes still land in order: they are serialised), one such
 * page at a time.
 */
function pageWriter(table: string, seen?: (rows: Row[]) => void): PageHandler {
  return async (rows, more) => {
    seen?.(rows);
    if (!more) await trailing.settle();
    const write = mergeSerialized(table, rows).then(addInitialSyncRecords);
    if (more) await write;
    else trailing.keep(write);
  };
}

/**
 * Brings in the rows of `table` whose `field` is among `values`, each page written as it arrives. A failing
 * page is logged and ends the table (the pages before it stay written); answers whether every page came.
 */
function syncWithin(table: string, field: string, values: unknown[], seen?: (rows: Row[]) => void): Promise<boolean> {
  return syncPaging(table, startPaging(table, { within: { [field]: values } }, Infinity, buildWriteAhead), seen);
}

/** Writes the pages of a paging already started, as syncWithin does. */
async function syncPaging(table: string, paging: Paging, seen?: (rows: Row[]) => void): Promise<boolean> {
  const { error } = await paging.forEach(pageWriter(table, seen));
  if (error) console.warn('[SyncEngine] Failed to sync ' + table + ':', error.message);
  return error === null;
}

/** Tables of one group whose first pages are read while an earlier table is written. */
const TABLES_READ_AHEAD = 4;

async function syncProfile(userId: string): Promise<Row | null> {
  try {
    const { data, error } = await storeBackend().remote.single('profiles', userId);
    if (error) throw new Error(error.message);
    if (data) await mergeSerialized('profiles', [data]);
    return data;
  } catch (error) {
    console.warn('[SyncEngine] Profile sync failed:', errorText(error));
    return null;
  }
}

async function artistNames(artistIds: string[]): Promise<string[]> {
  const { rows, error } = await readPaged('artists', { columns: 'id,name', within: { id: artistIds } });
  if (error) throw new Error(error.message);
  return valuesOf(rows, 'name');
}

/** A paged read of the rows of `table` whose `field` is among `keys` (once they are known). */
async function pagingWithin(table: string, field: string, keys: Promise<unknown[]>): Promise<Paging> {
  return startPaging(table, { within: { [field]: await keys } }, Infinity, buildWriteAhead);
}

/** The artist-scoped tables, all read at once (crew once the artists' names are known), written in order. */
async function syncArtistTables(artistIds: string[], names: Promise<string[]>): Promise<void> {
  const reads = ARTIST_TABLES.map(([table, label, field]) => {
    const paging = pagingWithin(table, field, field === 'artist_name' ? names : Promise.resolve(artistIds));
    paging.catch(() => undefined);
    return { table, label, paging };
  });
  for (const { table, label, paging } of reads) {
    step('Syncing ' + label + '...');
    try {
      await syncPaging(table, await paging);
    } catch (error) {
      console.warn('[SyncEngine] Failed to sync ' + table + ':', errorText(error));
    }
    completeInitialSyncStep();
  }
}

/** Writes the artists' tours (their read started with `tours`); answers the tours' ids, none when it failed. */
async function syncTours(tours: Promise<Paging>): Promise<string[]> {
  try {
    const ids: string[] = [];
    const complete = await syncPaging('tours', await tours, (rows) => ids.push(...valuesOf(rows, 'id')));
    return complete ? ids : [];
  } catch (error) {
    console.warn('[SyncEngine] Failed to sync tours:', errorText(error));
    return [];
  }
}

/**
 * Writes the tables in order, each read by `reads`; `seen` hears the rows of the tables it names. Answers the
 * tables whose every page came.
 */
async function syncTourScoped(
  tables: Array<[string, string]>,
  reads: ReadAhead,
  checkNetwork: boolean,
  seen: Record<string, (rows: Row[]) => void> = {},
): Promise<Set<string>> {
  const complete = new Set<string>();
  for (const [table, label] of tables) {
    if (checkNetwork) requireNetwork();
    step('Syncing ' + label + '...');
    if (await syncPaging(table, reads.take(table), seen[table])) complete.add(table);
    completeInitialSyncStep();
  }
  return complete;
}

/** The ids of the tours' show dates: those the sync wrote when it read them all, else read afresh. */
async function showDateIds(tourIds: string[], written: string[] | null): Promise<string[]> {
  if (written) return written;
  const { rows } = await readPaged('tour_dates', { columns: 'id', within: { tour_id: tourIds } });
  return valuesOf(rows, 'id');
}

async function syncBudgetNotes(tourIds: string[]): Promise<void> {
  const { error } = await forEachPage('budget_notes', { within: { tour_id: tourIds } }, pageWriter('budget_notes'));
  if (error?.message.includes('does not exist')) {
    console.warn('[SyncEngine] budget_notes sync skipped - run migration 20260205_fix_budget_notes_schema.sql');
    return;
  }
  if (error) console.warn('[SyncEngine] Failed to sync budget_notes:', error.message);
}

async function syncRiders(artistIds: string[]): Promise<void> {
  const packs = await readPaged('rider_packs', { columns: 'id', within: { artist_id: artistIds } });
  if (packs.error) console.warn('[SyncEngine] Failed to sync rider_packs:', packs.error.message);
  const packIds = valuesOf(packs.rows, 'id');
  const reads = ReadAhead.ofTables(
    RIDER_TABLES.map(([table]) => table),
    () => ({ within: { rider_pack_id: packIds } }),
    TABLES_READ_AHEAD,
    buildWriteAhead,
  );
  for (const [table, label] of RIDER_TABLES) {
    step('Syncing ' + label + '...');
    await syncPaging(table, reads.take(table));
    completeInitialSyncStep();
  }
}

async function syncAdvanceResponses(tourIds: string[]): Promise<void> {
  step('Syncing advance responses...');
  const { rows: requests } = await readPaged('advance_requests', { columns: 'id', within: { tour_id: tourIds } });
  await syncWithin('advance_responses', 'advance_request_id', valuesOf(requests, 'id'));
  completeInitialSyncStep();
}

async function precacheImages(): Promise<void> {
  step('Caching images for offline...');
  await trailing.settle();
  try {
    await syncHooks().precacheImages(await collectImageUrls());
  } catch (error) {
    console.warn('[SyncEngine] Image precache failed:', errorText(error));
  }
  completeInitialSyncStep();
}

/** What the tables are called where the user reads of them. */
const TABLE_LABELS = new Map<string, string>([
  ['artists', 'Artists'],
  ['tours', 'Tours'],
  ['guest_list_entries', 'Guest lists'],
  ...ARTIST_TABLES.map(([table, label]): [string, string] => [table, label]),
  ...TOUR_TABLES,
  ...DAY_SHEET_TABLES,
  ...RIDER_TABLES,
]);

export function tableLabel(table: string): string {
  const label = TABLE_LABELS.get(table);
  if (label) return label;
  const words = table.replace(/_/g, ' ');
  return words.charAt(0).toUpperCase() + words.slice(1);
}

/** The user's word on what the comparison after a long absence removed. */
export function removedElsewhereNotice(removed: Removed): string {
  const total = [...removed.values()].reduce((sum, count) => sum + count, 0);
  const parts = [...removed].map(([table, count]) => tableLabel(table) + ' ' + count).join(', ');
  return (
    'This device was away longer than the server keeps its record of deletions: ' +
    total +
    (total === 1 ? ' record' : ' records') +
    ' deleted on other devices meanwhile ' +
    (total === 1 ? 'was' : 'were') +
    ' removed from it (' +
    parts +
    ')'
  );
}

/**
 * Back after longer than the backend keeps its deletion log: the local copies the backend no longer has go
 * (see replaceCopiesDeletedElsewhere). A failure is logged; the comparison is tried again by the next run.
 */
async function replaceCopiesDeletedElsewhereStep(): Promise<void> {
  try {
    if (!(await isReplacementOwed())) return;
    // Owed when a table's deletion log was last read longer ago than the server keeps it: after a long absence, or
    // for a table no page of this device has read for that long, so the step names neither.
    step("Comparing this device's records with the server...");
    await replaceCopiesDeletedElsewhere(removedElsewhereNotice);
  } catch (error) {
    console.warn('[SyncEngine] Records deleted elsewhere were not compared:', errorText(error));
  }
}

async function runOnce(userId: string): Promise<boolean> {
  updateInitialSyncProgress({ total: 0, completed: 0, current: 'Starting...', inProgress: true, records: 0 });
  try {
    await syncHooks().storeReady();

    requireNetwork();
    step('Syncing profile...');
    const profile = await syncProfile(userId);

    requireNetwork();
    await replaceCopiesDeletedElsewhereStep();

    requireNetwork();
    step('Finding your artists...');
    const artistIds = await discoverArtists(userId, profile);

    // The artist-scoped tables count towards the total set just below, so the bar ends full.
    updateInitialSyncProgress({ total: FULL_SYNC_STEPS });
    // The artists' names are read once, for the crew and the tours; the tours are read while the artist-scoped
    // tables are written.
    const names = artistNames(artistIds);
    const tours = pagingWithin('tours', 'artist_name', names);
    tours.catch(() => undefined);
    await syncArtistTables(artistIds, names);

    step('Finding your tours...');
    const tourIds = await syncTours(tours);

    // Both groups of tour-scoped tables, read a few tables ahead of the writes (in this order).
    const tourScoped = ReadAhead.ofTables(
      [...TOUR_TABLES, ...DAY_SHEET_TABLES].map(([table]) => table),
      () => ({ within: { tour_id: tourIds } }),
      TABLES_READ_AHEAD,
      buildWriteAhead,
    );
    const showDates: string[] = [];
    const complete = await syncTourScoped(TOUR_TABLES, tourScoped, true, {
      tour_dates: (rows) => showDates.push(...valuesOf(rows, 'id')),
    });

    requireNetwork();
    step('Syncing budget notes...');
    await syncBudgetNotes(tourIds);

    const dateIds = await showDateIds(tourIds, complete.has('tour_dates') ? showDates : null);
    requireNetwork();
    step('Syncing Guest lists...');
    await forEachPageInBatches('guest_list_entries', 'tour_date_id', dateIds, IDS_PER_REQUEST, pageWriter('guest_list_entries'));
    completeInitialSyncStep();

    await syncTourScoped(DAY_SHEET_TABLES, tourScoped, false);
    await syncRiders(artistIds);
    await syncAdvanceResponses(tourIds);

    step('Syncing form templates...');
    await hydrateTable('advance_form_templates');
    completeInitialSyncStep();

    await precacheImages();
    // Counted before the first-sync screen closes: the app's pages render once it has, and the counts' reads
    // would wait for them.
    await verifyLocalData({ artistIds, tourIds });
    updateInitialSyncProgress({ current: 'Sync complete!', inProgress: false });
    console.info('[SyncEngine] Full data sync completed successfully');
    fireSyncComplete({ success: true, userId });
    return true;
  } catch (error) {
    // A failed run still lands the pages it read before it tells of the failure.
    await trailing.settle();
    const message = errorText(error);
    console.error('[SyncEngine] Full sync failed:', message);
    updateInitialSyncProgress({ current: 'Sync failed: ' + message, inProgress: false });
    fireSyncComplete({ success: false, error: message });
    return false;
  }
}
