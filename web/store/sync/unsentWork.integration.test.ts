// Work made on this device that the backend has not taken yet, against the running local backend (real server
// and PostgreSQL, the real backend client) over both local stores: writes the backend refuses stay on the device
// with its reason until the user fixes or discards them; edits are sent in the order they were made, whatever
// the device's clock says; a server version another device wrote is a conflict whatever its clock; an edit
// stored just before the program stopped still reaches the backend.
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import { describe, expect, it, vi } from 'vitest';
import { createConfirmedAccount, readLocalBackend, setUpOnceForEveryTest } from '../testing/localBackend';
import { createSupabaseRemote } from '../remoteSupabase';
import type { Row } from '../remote';
import { entityTestbed, STORE_KINDS, type StoreKind } from '../testing/entityTestbed';

interface Device {
  email: string;
  client: SupabaseClient;
}

let me: Device;
let other: Device;
/** An artist of the other user's: this user may not add tours to it. */
let strangersArtist: Row;

async function signedIn(tag: string): Promise<Device> {
  const backend = readLocalBackend();
  const email = `${tag}-${crypto.randomUUID()}@tourvane.test`;
  const password = 'Integration-pass-123';
  await createConfirmedAccount(backend, email, password);
  const client = createClient(backend.url, backend.publicKey, { auth: { persistSession: false, autoRefreshToken: false } });
  const { error } = await client.auth.signInWithPassword({ email, password });
  if (error) throw new Error(`Sign-in failed: ${error.message}`);
  return { email, client };
}

const uniqueName = (name: string) => `${name} ${crypto.randomUUID()}`;

async function insert(device: Device, table: string, row: Row): Promise<Row> {
  const { error } = await device.client.from(table).insert(row);
  if (error) throw new Error(`${table}: ${error.message}`);
  return row;
}

async function serverRow(table: string, id: unknown): Promise<Row | null> {
  const { data, error } = await me.client.from(table).select('*').eq('id', String(id)).maybeSingle();
  if (error) throw new Error(error.message);
  return data as Row | null;
}

setUpOnceForEveryTest(async () => {
  [me, other] = [await signedIn('unsent-me'), await signedIn('unsent-other')];
  strangersArtist = await insert(other, 'artists', { id: crypto.randomUUID(), name: uniqueName('Not mine'), owner_email: other.email });
}, 60000);

const setup = entityTestbed(() => createSupabaseRemote(me.client));
type Bed = Awaited<ReturnType<typeof setup>>;

async function ownArtist(bed: Bed): Promise<Row> {
  return bed.api.entities.Artist.create({ name: uniqueName('Mine'), owner_email: me.email });
}

interface RefusalCase {
  name: string;
  /** Creates a record the backend refuses; answers its table and fields. */
  make: (bed: Bed) => Promise<{ table: string; entity: string; fields: Row }>;
  /** The backend's reason, as its message says it. */
  reason: RegExp;
  /** The user's change that makes it acceptable. */
  fix: (bed: Bed) => Promise<Row>;
}

const refusals: RefusalCase[] = [
  {
    name: 'a name another user took (unique)',
    make: async () => {
      const taken = await insert(other, 'artists', { id: crypto.randomUUID(), name: uniqueName('Taken'), owner_email: other.email });
      return { table: 'artists', entity: 'Artist', fields: { name: taken.name, owner_email: me.email } };
    },
    reason: /duplicate key|unique/,
    fix: async () => ({ name: uniqueName('Renamed') }),
  },
  {
    name: 'a required value left out (not null)',
    make: async (bed) => ({ table: 'tour_members', entity: 'TourMember', fields: { tour_id: (await ownTour(bed)).id, invited_email: 'crew@example.test', tour_role: null } }),
    reason: /not-null/,
    fix: async () => ({ tour_role: 'viewer' }),
  },
  {
    // The backend's row rules refuse a row naming a missing parent before its foreign keys are checked, so a
    // refused foreign key is shown with the in-memory backend (entities.test.ts); this is the other constraint.
    name: 'a value its table does not allow (check)',
    make: async (bed) => ({ table: 'tour_members', entity: 'TourMember', fields: { tour_id: (await ownTour(bed)).id, invited_email: 'crew@example.test', tour_role: 'boss' } }),
    reason: /check constraint/,
    fix: async () => ({ tour_role: 'viewer' }),
  },
  {
    name: "a tour of someone else's artist (row rule)",
    make: async () => ({ table: 'tours', entity: 'Tour', fields: { name: 'Not allowed', artist_id: strangersArtist.id, artist_name: strangersArtist.name } }),
    reason: /row-level security/,
    fix: async (bed) => {
      const artist = await ownArtist(bed);
      return { artist_id: artist.id, artist_name: artist.name };
    },
  },
];

async function ownTour(bed: Bed): Promise<Row> {
  const artist = await ownArtist(bed);
  return bed.api.entities.Tour.create({ name: 'Own tour', artist_id: artist.id as string, artist_name: artist.name as string });
}

function entityOf(bed: Bed, name: string) {
  return (bed.api.entities as unknown as Record<string, { create(r: Row): Promise<Row>; update(id: string, r: Row): Promise<Row> }>)[name];
}

describe.each(STORE_KINDS)('writes the backend refuses, over %s', (kind: StoreKind) => {
  it.each(refusals.map((c) => [c.name, c] as const))('%s: made offline, kept with the reason until fixed and sent again', async (_name, c) => {
    const bed = await setup(kind);
    const { table, entity, fields } = await c.make(bed);
    bed.offlineMode();
    const made = await entityOf(bed, entity).create(fields);
    bed.onlineMode();

    await bed.engine.processQueue();

    expect(await serverRow(table, made.id)).toBeNull();
    expect(await bed.local(table).get(made.id)).toMatchObject({ ...fields, _pendingSync: true, _syncRefusal: expect.stringMatching(c.reason) });
    expect(await bed.queue.getSyncQueueEntries()).toMatchObject([{ recordId: made.id, status: 'failed', lastError: expect.stringMatching(c.reason) }]);
    expect(bed.engine.getSyncStatus()).toMatchObject({ failed: 1, pending: 0 });

    const fixed = await entityOf(bed, entity).update(String(made.id), await c.fix(bed));

    expect(await serverRow(table, made.id)).toMatchObject({ id: made.id, updated_at: fixed.updated_at });
    expect(await bed.queue.getSyncQueueEntries()).toEqual([]);
    expect(await bed.local(table).get(made.id)).toMatchObject({ _pendingSync: false });
    expect((await bed.local(table).get(made.id))?._syncRefusal).toBeUndefined();
  });

  it.each(refusals.map((c) => [c.name, c] as const))('%s: made online, the refusal is the answer and nothing is kept', async (_name, c) => {
    const bed = await setup(kind);
    const { table, entity, fields } = await c.make(bed);
    const id = crypto.randomUUID();

    await expect(entityOf(bed, entity).create({ ...fields, id })).rejects.toThrow(c.reason);

    expect(await serverRow(table, id)).toBeNull();
    expect(await bed.local(table).get(id)).toBeNull();
    expect(await bed.queue.getSyncQueueEntries()).toEqual([]);
  });

  it('keeps an artist made offline under a name taken meanwhile, with its tour and show date waiting behind it', async () => {
    const bed = await setup(kind);
    const name = uniqueName('Wanted');
    bed.offlineMode();
    const artist = await bed.api.entities.Artist.create({ name, owner_email: me.email });
    const tour = await bed.api.entities.Tour.create({ name: 'First tour', artist_id: artist.id, artist_name: name });
    const date = await bed.api.entities.TourvaneTourDate.create({ tour_id: tour.id, date: '2027-07-01' });
    await insert(other, 'artists', { id: crypto.randomUUID(), name, owner_email: other.email });
    bed.onlineMode();

    await bed.engine.processQueue();

    expect(await bed.queue.getSyncQueueEntries()).toMatchObject([
      { recordId: artist.id, status: 'failed', lastError: expect.stringMatching(/duplicate key|unique/) },
      { recordId: tour.id, status: 'pending', retryCount: 0, lastError: null },
      { recordId: date.id, status: 'pending', retryCount: 0, lastError: null },
    ]);
    for (const [table, record] of [['artists', artist], ['tours', tour], ['tour_dates', date]] as const) {
      expect(await bed.local(table).get(record.id)).toMatchObject({ id: record.id, _pendingSync: true });
    }

    // The user renames the artist; its tour, which names it, follows.
    const renamed = uniqueName('Wanted too');
    await bed.api.entities.Artist.update(artist.id, { name: renamed });
    await bed.api.entities.Tour.update(tour.id, { artist_name: renamed });
    await bed.engine.processQueue();

    for (const [table, record] of [['artists', artist], ['tours', tour], ['tour_dates', date]] as const) {
      expect(await serverRow(table, record.id)).toMatchObject({ id: record.id });
    }
    expect(await bed.queue.getSyncQueueEntries()).toEqual([]);
  });

  it('answers a delete the row rules do not allow with the refusal, and keeps the record', async () => {
    const bed = await setup(kind);
    // A pre-built budget template: every signed-in user reads it, nobody but the server changes it.
    const id = '6f1c2a3e-4b5d-4e6f-8a7b-1c2d3e4f5a01';
    expect(await bed.api.entities.BudgetTemplate.get(id)).toMatchObject({ id, name: 'Club Run' });

    await expect(bed.api.entities.BudgetTemplate.delete(id)).rejects.toThrow(/may not delete/);

    expect(await serverRow('budget_templates', id)).toMatchObject({ id });
    expect(await bed.api.entities.BudgetTemplate.get(id)).toMatchObject({ id, name: 'Club Run' });
    expect(await bed.queue.getSyncQueueEntries()).toEqual([]);
  });

  it('discards a refused record when the user deletes it', async () => {
    const bed = await setup(kind);
    const taken = await insert(other, 'artists', { id: crypto.randomUUID(), name: uniqueName('Taken'), owner_email: other.email });
    bed.offlineMode();
    const artist = await bed.api.entities.Artist.create({ name: taken.name as string, owner_email: me.email });
    bed.onlineMode();
    await bed.engine.processQueue();
    expect(await bed.local('artists').get(artist.id)).toMatchObject({ _pendingSync: true, _syncRefusal: expect.stringMatching(/duplicate key|unique/) });

    await bed.api.entities.Artist.delete(artist.id);

    expect(await bed.queue.getSyncQueueEntries()).toEqual([]);
    expect(await bed.api.entities.Artist.get(artist.id).catch(() => null)).toBeNull();
    const { data } = await other.client.from('artists').select('name').eq('id', String(taken.id)).maybeSingle();
    expect(data).toEqual({ name: taken.name });
  });
});

describe.each(STORE_KINDS)('device clocks, over %s', (kind: StoreKind) => {
  it.each([
    ['sent at once', async () => undefined],
    ['after a restart of the program', async (bed: Bed) => bed.engine.runStartupCleanup()],
  ])('sends the last edit made when the clock was set back between two edits (%s)', async (_case, beforeSending) => {
    const bed = await setup(kind);
    const tour = await ownTour(bed);
    bed.offlineMode();
    const start = Date.now();
    vi.useFakeTimers({ toFake: ['Date'], now: start });
    try {
      await bed.api.entities.Tour.update(String(tour.id), { name: 'v1' });
      // The clock ran fast; network time corrects it one minute back.
      vi.setSystemTime(start - 60000);
      await bed.api.entities.Tour.update(String(tour.id), { name: 'v2' });
    } finally {
      vi.useRealTimers();
    }
    bed.onlineMode();
    await beforeSending(bed);

    await bed.engine.processQueue();

    expect(await serverRow('tours', tour.id)).toMatchObject({ name: 'v2' });
    expect(await bed.local('tours').get(tour.id)).toMatchObject({ name: 'v2', _pendingSync: false });
  });

  it('calls an offline edit over a version another device saved with a clock an hour behind a conflict', async () => {
    const bed = await setup(kind);
    const tour = await ownTour(bed);
    bed.offlineMode();
    await bed.api.entities.Tour.update(String(tour.id), { name: 'Edited on A' });
    // Device B, its clock an hour behind, saves its own edit online meanwhile.
    const behind = new Date(Date.now() - 3600000).toISOString();
    const { error } = await me.client.from('tours').update({ name: 'Edited on B', updated_at: behind }).eq('id', String(tour.id));
    expect(error).toBeNull();
    bed.onlineMode();

    await bed.engine.processQueue();

    expect(await serverRow('tours', tour.id)).toMatchObject({ name: 'Edited on B' });
    expect(await bed.engine.getConflictRecords()).toMatchObject([{ recordId: tour.id, localVersion: expect.objectContaining({ name: 'Edited on A' }) }]);
    expect(bed.engine.getSyncStatus()).toMatchObject({ conflicts: 1 });
  });
});

describe.each(STORE_KINDS)('devices behind the server version they edit, over %s', (kind: StoreKind) => {
  it('calls an offline edit a conflict when another device saved its own edit of the same version with the same stamp', async () => {
    const bed = await setup(kind);
    const tour = await ownTour(bed);
    // A device whose clock ran an hour fast saved the version both devices then edit.
    const ahead = new Date(Date.now() + 3600000).toISOString();
    expect((await me.client.from('tours').update({ name: 'Saved ahead', updated_at: ahead }).eq('id', String(tour.id))).error).toBeNull();
    await bed.pull.pullSync('tours');
    expect(await bed.local('tours').get(tour.id)).toMatchObject({ name: 'Saved ahead', _lastSyncedUpdatedAt: expect.any(String) });
    bed.offlineMode();
    await bed.api.entities.Tour.update(String(tour.id), { name: 'Edited on A' });
    // Both clocks read earlier than that version: each stamps its edit just after it, the same instant.
    const stamp = (await bed.local('tours').get(tour.id))?.updated_at as string;
    expect(Date.parse(stamp)).toBe(Date.parse(ahead) + 1);
    expect((await me.client.from('tours').update({ name: 'Edited on B', updated_at: stamp }).eq('id', String(tour.id))).error).toBeNull();
    bed.onlineMode();

    await bed.engine.processQueue();

    expect(await serverRow('tours', tour.id)).toMatchObject({ name: 'Edited on B' });
    expect(await bed.engine.getConflictRecords()).toMatchObject([{ recordId: tour.id, localVersion: expect.objectContaining({ name: 'Edited on A' }) }]);
  });
});

describe.each(STORE_KINDS)('a stop while an edit is stored, over %s', (kind: StoreKind) => {
  it.each([
    ['an edit', 'update'],
    ['a new record', 'create'],
  ] as const)('stores neither %s nor its queue entry when the program stops during the write, and says so', async (_case, operation) => {
    let bed = await setup(kind);
    const tour = operation === 'update' ? await ownTour(bed) : null;
    const artist = tour ? null : await ownArtist(bed);
    bed.offlineMode();
    const adapter = await bed.offline.activeAdapter();
    vi.spyOn(Object.getPrototypeOf(adapter), 'writeQueued').mockRejectedValue(new Error('the program stopped'));
    const id = tour ? String(tour.id) : crypto.randomUUID();
    const write = tour
      ? bed.api.entities.Tour.update(id, { name: 'Renamed during the stop' })
      : bed.api.entities.Tour.create({ id, name: 'Made during the stop', artist_id: artist?.id as string, artist_name: artist?.name as string });
    await expect(write).rejects.toThrow('the program stopped');
    vi.mocked(Object.getPrototypeOf(adapter).writeQueued).mockRestore();

    bed = await setup(kind);
    await bed.engine.runStartupCleanup();
    await bed.engine.processQueue();

    expect(await bed.queue.getSyncQueueEntries()).toEqual([]);
    expect(await serverRow('tours', id)).toEqual(tour ? expect.objectContaining({ name: 'Own tour' }) : null);
    expect((await bed.local('tours').get(id)) ?? null).toEqual(tour ? expect.objectContaining({ name: 'Own tour', _pendingSync: false }) : null);
  });

  it.each([
    ['an edit', 'update'],
    ['a new record', 'create'],
  ] as const)('sends %s an earlier version of the program stored without its queue entry, after the restart', async (_case, operation) => {
    let bed = await setup(kind);
    const tour = operation === 'update' ? await ownTour(bed) : null;
    const artist = tour ? null : await ownArtist(bed);
    const id = tour ? String(tour.id) : crypto.randomUUID();
    // What a stop between the two writes left: the record stored with its unsent edit, no queue entry.
    const stored = tour
      ? { ...(await bed.local('tours').get(id)), name: 'Renamed before the stop', updated_at: new Date().toISOString(), _pendingSync: true }
      : { id, name: 'Made before the stop', artist_id: artist?.id, artist_name: artist?.name, created_at: new Date().toISOString(), updated_at: new Date().toISOString(), _pendingSync: true };
    await bed.local('tours').put(stored as Row);

    // The program starts again over the same store, online.
    bed = await setup(kind);
    await bed.engine.runStartupCleanup();
    await bed.engine.processQueue();

    expect(await serverRow('tours', id)).toMatchObject({ name: tour ? 'Renamed before the stop' : 'Made before the stop' });
    expect(await bed.queue.getSyncQueueEntries()).toEqual([]);
    expect(await bed.local('tours').get(id)).toMatchObject({ _pendingSync: false });
  });

  it.each([
    ['after a restart', true],
    ['while the program runs', false],
  ] as const)('sends an edit stored without its queue entry while an earlier edit of the record still waits, %s', async (_case, restart) => {
    let bed = await setup(kind);
    const tour = await ownTour(bed);
    const id = String(tour.id);
    bed.offlineMode();
    await bed.api.entities.Tour.update(id, { name: 'First edit, queued' });
    // The later edit was stored, its queue entry never: the entry of the first edit is the record's only one.
    const later = { ...(await bed.local('tours').get(id)), name: 'Later edit, not queued', updated_at: new Date(Date.now() + 1000).toISOString() };
    await bed.local('tours').put(later as Row);
    expect(await bed.queue.getSyncQueueEntries()).toMatchObject([{ recordId: id, data: { name: 'First edit, queued' } }]);

    if (restart) {
      bed = await setup(kind);
      await bed.engine.runStartupCleanup();
    } else {
      bed.onlineMode();
    }
    await bed.engine.processQueue();

    expect(await serverRow('tours', id)).toMatchObject({ name: 'Later edit, not queued' });
    expect(await bed.queue.getSyncQueueEntries()).toEqual([]);
    expect(await bed.local('tours').get(id)).toMatchObject({ name: 'Later edit, not queued', _pendingSync: false });
  });
});
