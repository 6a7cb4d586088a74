// The entity interface through the shared client object against the running local backend (real server and
// PostgreSQL), the real backend client and the browser store underneath; plus the check that every field the
// front end declares for a record (entity map and feature folders) exists as a column of the backend's table.
import Dexie from 'dexie';
import { afterAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { deleteElsewhere } from '../store/testing/deletionLog';
import { createConfirmedAccount, localBackendServiceKey, readLocalBackend, useLocalBackend } from '../store/testing/localBackend';

type AppClientModule = typeof import('../app/wiring/appClient');
type OfflineDbModule = typeof import('../store/offlineDb');
type EntityMapModule = typeof import('../store/entityMap');

let app: AppClientModule;
let offline: OfflineDbModule;
let entityMap: EntityMapModule;
const email = `store-${Date.now()}-${Math.floor(Math.random() * 1e6)}@tourvane.test`;
const password = 'Integration-pass-123';


// Set up once, awaited by every test: a missing or silent backend fails each test instead of skipping it.
let setup: Promise<void> | null = null;
function ready(): Promise<void> {
  setup ??= (async () => {
    for (const method of ['log', 'info'] as const) vi.spyOn(console, method).mockImplementation(() => {});
    const backend = await useLocalBackend();
    await Dexie.delete('tourvane');
    window.localStorage.clear();
    app = await import('../app/wiring/appClient');
    offline = await import('../store/offlineDb');
    entityMap = await import('../store/entityMap');
    await offline.dbReady;
    await createConfirmedAccount(backend, email, password);
    const { data, error } = await app.supabase.auth.signInWithPassword({ email, password });
    if (error || !data.user) throw new Error(`Sign-in failed: ${error?.message}`);
  })();
  return setup;
}

beforeEach(() => ready(), 30000);

afterAll(() => {
  vi.unstubAllEnvs();
  vi.restoreAllMocks();
  window.localStorage.clear();
});

// Besides the entity map, the feature folders declare the record fields they read and write in files named
// recordFields.ts (`RECORD_FIELDS`, backend table → fields); every one of them is found here.
const featureFieldDeclarations = import.meta.glob<Record<string, readonly string[]>>(['../**/recordFields.ts', '!**/node_modules/**'], {
  eager: true,
  import: 'RECORD_FIELDS',
});

/** Every field the front end declares, by backend table: the entity map's merged with the feature folders'. */
function frontEndFieldsByTable(entityMapFields: Record<string, string[]>): Record<string, string[]> {
  const byTable = new Map(Object.entries(entityMapFields).map(([table, fields]) => [table, new Set(fields)]));
  for (const declaration of Object.values(featureFieldDeclarations)) {
    for (const [table, fields] of Object.entries(declaration)) {
      const known = byTable.get(table) ?? new Set(['id', 'created_at', 'updated_at']);
      for (const field of fields) known.add(field);
      byTable.set(table, known);
    }
  }
  return Object.fromEntries([...byTable].map(([table, fields]) => [table, [...fields]]));
}

async function serverRow(table: string, id: string) {
  const { data, error } = await app.supabase.from(table).select('*').eq('id', id).maybeSingle();
  if (error) throw new Error(error.message);
  return data as Record<string, unknown> | null;
}

async function createArtistAndTour() {
  const { Artist, Tour } = app.appClient.entities;
  const artist = await Artist.create({ name: `Band ${Date.now()}`, owner_email: email });
  const tour = await Tour.create({ name: 'Integration Tour', artist_name: artist.name, artist_id: artist.id });
  return { artist, tour };
}

describe('entity interface against the local backend', () => {
  it('creates, reads, updates and deletes a tour online', async () => {
    const { Tour } = app.appClient.entities;
    const { tour } = await createArtistAndTour();

    // Stored on the server as the client made it: its id and its own timestamps.
    expect(await serverRow('tours', tour.id)).toMatchObject({ id: tour.id, name: 'Integration Tour', created_at: tour.created_at, updated_at: tour.updated_at });
    expect(await offline.offlineDb.table('tours').get(tour.id)).toMatchObject({ _pendingSync: false, _lastSyncedUpdatedAt: tour.updated_at });

    // A read of a row the local store lacks comes from the backend and is kept locally.
    await offline.offlineDb.table('tours').delete(tour.id);
    expect(await Tour.get(tour.id)).toMatchObject({ id: tour.id, name: 'Integration Tour' });
    expect(await offline.offlineDb.table('tours').get(tour.id)).not.toBeNull();

    const updated = await Tour.update(tour.id, { name: 'Renamed Tour' });
    expect(await serverRow('tours', tour.id)).toMatchObject({ name: 'Renamed Tour', updated_at: updated.updated_at });
    expect((await Tour.list()).map((t) => t.id)).toContain(tour.id);

    await Tour.delete(tour.id);
    expect(await serverRow('tours', tour.id)).toBeNull();
    await expect(Tour.get(tour.id)).rejects.toMatchObject({ code: 'PGRST116' });
    expect(await offline.offlineDb.table('_sync_queue').count()).toBe(0);
  });

  it('creates, updates and deletes tours offline, then replays them in order once online again', async () => {
    const { Tour } = app.appClient.entities;
    const { artist } = await createArtistAndTour();
    window.localStorage.setItem('tvn_force_offline', '1');
    let kept: { id: string };
    let gone: { id: string };
    try {
      kept = await Tour.create({ name: 'Offline Tour', artist_name: artist.name, artist_id: artist.id });
      gone = await Tour.create({ name: 'Short-lived Tour', artist_name: artist.name, artist_id: artist.id });
      await Tour.update(kept.id, { name: 'Offline Tour, renamed' });
      await Tour.delete(gone.id);
      expect(await Tour.get(kept.id)).toMatchObject({ name: 'Offline Tour, renamed' });
      expect(await offline.offlineDb.table('_sync_queue').count()).toBeGreaterThan(0);
    } finally {
      window.localStorage.removeItem('tvn_force_offline');
    }

    const reachability = await import('../backend/reachability');
    expect(await reachability.checkBackendReachable({ force: true })).toBe(true);
    const { processQueue } = await import('../store/sync/engine');
    await processQueue();
    expect(await serverRow('tours', kept.id)).toMatchObject({ name: 'Offline Tour, renamed' });
    expect(await serverRow('tours', gone.id)).toBeNull();
    expect(await offline.offlineDb.table('_sync_queue').count()).toBe(0);
  });

  it('answers a show-date keyed read from the backend with a local pending edit winning', async () => {
    const { TourvaneTourDate, TourvaneScheduleItem } = app.appClient.entities;
    const { tour } = await createArtistAndTour();
    const showDate = await TourvaneTourDate.create({ tour_id: tour.id, date: '2026-06-01' });
    const mine = await TourvaneScheduleItem.create({ tour_id: tour.id, venue_id: showDate.id });
    expect(await serverRow('tourvane_schedule_items', mine.id)).not.toBeNull();

    // Another member adds an item straight on the backend.
    const theirs = { id: crypto.randomUUID(), tour_id: tour.id, venue_id: showDate.id, created_at: new Date().toISOString(), updated_at: new Date().toISOString() };
    const inserted = await app.supabase.from('tourvane_schedule_items').insert(theirs);
    expect(inserted.error).toBeNull();

    // An edit made while the network is cut waits in the queue and stays pending locally.
    window.localStorage.setItem('tvn_force_offline', '1');
    try {
      await TourvaneScheduleItem.update(mine.id, { title: 'Doors (moved)' });
    } finally {
      window.localStorage.removeItem('tvn_force_offline');
    }
    expect(await offline.offlineDb.table('_sync_queue').count()).toBe(1);

    const rows = await TourvaneScheduleItem.filter({ tour_id: tour.id, venue_id: showDate.id });
    const byId = new Map(rows.map((row) => [row.id, row]));
    expect([...byId.keys()].sort()).toEqual([mine.id, theirs.id].sort());
    expect(byId.get(mine.id)).toMatchObject({ title: 'Doors (moved)', _pendingSync: true });
    expect(await offline.offlineDb.table('tourvane_schedule_items').get(theirs.id)).toMatchObject({ _lastSyncedUpdatedAt: expect.any(String) });
  });

  it('removes at the next pull a record deleted on another device once the backend announces it, and never creates it again from a create replayed here', async () => {
    const { Expense } = app.appClient.entities;
    const { tour } = await createArtistAndTour();
    const expense = await Expense.create({ tour_id: tour.id, amount: 12 });
    const { pullSync } = await import('../store/sync/pull');
    await pullSync('expenses');

    // Another device deletes it.
    await deleteElsewhere(app.supabase, { expenses: [expense.id] }, () => app.supabase.from('expenses').delete().eq('id', expense.id));
    await pullSync('expenses');
    expect(await offline.offlineDb.table('expenses').get(expense.id)).toBeFalsy();

    // Its create, sent once more as after a lost answer, is refused and dropped.
    const { enqueueSyncOperation } = await import('../store/sync/queue');
    await enqueueSyncOperation('expenses', 'create', expense.id, { ...expense, _pendingSync: true }, { drain: false });
    const { processQueue } = await import('../store/sync/engine');
    await processQueue();
    expect(await serverRow('expenses', expense.id)).toBeNull();
    expect(await offline.offlineDb.table('_sync_queue').filter((entry) => entry.recordId === expense.id).count()).toBe(0);
  });

  it('has every field the front end declares for a record as a column of the backend table', async () => {
    const { url } = readLocalBackend();
    const key = localBackendServiceKey();
    const missing: string[] = [];
    const select = (table: string, columns: string[]) =>
      fetch(`${url}/rest/v1/${table}?select=${columns.join(',')}&limit=1`, { headers: { apikey: key, Authorization: `Bearer ${key}` } });
    const declared = frontEndFieldsByTable(entityMap.declaredFieldsByTable());
    // The to-do fields were once missing; they stay covered whichever module declares them.
    expect(declared.tasks).toEqual(expect.arrayContaining(['title', 'notes', 'completed_at', 'due_date', 'tour_date_id']));
    expect(declared.task_template_items).toEqual(expect.arrayContaining(['title', 'days_offset']));
    for (const [table, fields] of Object.entries(declared)) {
      if ((await select(table, fields)).ok) continue;
      for (const field of fields) {
        if (!(await select(table, [field])).ok) missing.push(`${table}.${field}`);
      }
    }
    expect(missing).toEqual([]);
  }, 60000);
});
