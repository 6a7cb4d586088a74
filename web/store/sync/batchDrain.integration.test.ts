// The drain sends the queued writes of one table together, against the running local backend (real server and
// PostgreSQL, the real backend client) over both local stores: one request per table and kind, parents before
// children, a batch the backend refuses as a whole split so that only the refused record stays, with its reason,
// and each update answered on its own by the one call (written, a conflict, gone, refused by a row rule).
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import { describe, expect, it } from 'vitest';
import { createConfirmedAccount, readLocalBackend, setUpOnceForEveryTest } from '../testing/localBackend';
import { createSupabaseRemote } from '../remoteSupabase';
import type { RemoteTables, Row } from '../remote';
import { entityTestbed, STORE_KINDS, type StoreKind } from '../testing/entityTestbed';

let client: SupabaseClient;
let myEmail: string;
let strangersArtist: Row;

async function signedIn(tag: string): Promise<{ client: SupabaseClient; email: string }> {
  const backend = readLocalBackend();
  const email = `${tag}-${crypto.randomUUID()}@tourvane.test`;
  await createConfirmedAccount(backend, email, 'Integration-pass-123');
  const signed = createClient(backend.url, backend.publicKey, { auth: { persistSession: false, autoRefreshToken: false } });
  const { error } = await signed.auth.signInWithPassword({ email, password: 'Integration-pass-123' });
  if (error) throw new Error(`Sign-in failed: ${error.message}`);
  return { client: signed, email };
}

setUpOnceForEveryTest(async () => {
  const me = await signedIn('batch-me');
  const other = await signedIn('batch-other');
  [client, myEmail] = [me.client, me.email];
  strangersArtist = { id: crypto.randomUUID(), name: `Not mine ${crypto.randomUUID()}`, owner_email: other.email };
  const { error } = await other.client.from('artists').insert(strangersArtist);
  if (error) throw new Error(error.message);
}, 60000);

/** The backend port, counting the requests that write and those that read, by kind and table. */
function countingRemote(): RemoteTables & { writes: string[]; reads: string[] } {
  const remote = createSupabaseRemote(client);
  const [writes, reads]: string[][] = [[], []];
  const counted = [
    ...(['insert', 'upsert', 'update', 'remove', 'insertMany', 'removeMany', 'updateMany'] as const).map((name) => [name, writes] as const),
    ...(['select', 'single', 'maybeSingle'] as const).map((name) => [name, reads] as const),
  ];
  const wrapped = { ...remote, writes, reads } as RemoteTables & { writes: string[]; reads: string[] };
  for (const [name, list] of counted) {
    const original = remote[name] as (table: string, ...rest: unknown[]) => Promise<unknown>;
    (wrapped as unknown as Record<string, unknown>)[name] = (table: string, ...rest: unknown[]) => {
      list.push(name + ' ' + table);
      return original(table, ...rest);
    };
  }
  return wrapped;
}

const setup = entityTestbed(countingRemote);

async function serverRows(table: string, ids: unknown[]): Promise<Map<string, Row>> {
  const { data, error } = await client.from(table).select('*').in('id', ids.map(String));
  if (error) throw new Error(error.message);
  return new Map((data as Row[]).map((row) => [String(row.id), row]));
}

describe.each(STORE_KINDS)('the queue in batches, over %s', (kind: StoreKind) => {
  it('sends an offline session as one request per table and kind, parents first', async () => {
    const bed = await setup(kind);
    bed.offlineMode();
    const artist = await bed.api.entities.Artist.create({ name: `Batch ${crypto.randomUUID()}`, owner_email: myEmail });
    const tours = [];
    for (let n = 0; n < 4; n += 1) tours.push(await bed.api.entities.Tour.create({ name: `Tour ${n}`, artist_id: String(artist.id), artist_name: String(artist.name) }));
    const dates = [];
    for (const tour of tours) dates.push(await bed.api.entities.TourvaneTourDate.create({ tour_id: tour.id, date: '2027-07-01' }));
    bed.onlineMode();
    await bed.engine.processQueue();
    bed.remote.writes.length = 0;

    bed.offlineMode();
    for (const tour of tours.slice(0, 3)) await bed.api.entities.Tour.update(String(tour.id), { name: `${String(tour.name)} (renamed)` });
    for (const date of dates.slice(0, 2)) await bed.api.entities.TourvaneTourDate.delete(String(date.id));
    const more = [];
    for (const tour of tours) more.push(await bed.api.entities.TourvaneTourDate.create({ tour_id: tour.id, date: '2027-08-01' }));
    bed.onlineMode();
    await bed.engine.processQueue();

    expect(bed.remote.writes.sort()).toEqual(['insertMany tour_dates', 'removeMany tour_dates', 'updateMany tours']);
    expect(await bed.queue.getSyncQueueEntries()).toEqual([]);
    const onServer = await serverRows('tours', tours.map((tour) => tour.id));
    expect(tours.map((tour) => onServer.get(String(tour.id))?.name)).toEqual(['Tour 0 (renamed)', 'Tour 1 (renamed)', 'Tour 2 (renamed)', 'Tour 3']);
    expect([...(await serverRows('tour_dates', [...dates, ...more].map((date) => date.id))).keys()].sort()).toEqual(
      [...dates.slice(2), ...more].map((date) => String(date.id)).sort(),
    );
    for (const tour of tours) expect(await bed.local('tours').get(tour.id)).toMatchObject({ _pendingSync: false });
  });

  it('splits a batch the backend refuses: the others arrive, the refused record stays with its reason and its children wait', async () => {
    const bed = await setup(kind);
    bed.offlineMode();
    const artist = await bed.api.entities.Artist.create({ name: `Batch ${crypto.randomUUID()}`, owner_email: myEmail });
    const good = [];
    for (let n = 0; n < 5; n += 1) good.push(await bed.api.entities.Tour.create({ name: `Good ${n}`, artist_id: String(artist.id), artist_name: String(artist.name) }));
    const refused = await bed.api.entities.Tour.create({ name: 'Not allowed', artist_id: String(strangersArtist.id), artist_name: String(strangersArtist.name) });
    const child = await bed.api.entities.TourvaneTourDate.create({ tour_id: refused.id, date: '2027-07-01' });
    bed.onlineMode();

    await bed.engine.processQueue();

    expect([...(await serverRows('tours', [...good, refused].map((tour) => tour.id))).keys()].sort()).toEqual(good.map((tour) => String(tour.id)).sort());
    expect(bed.remote.writes.filter((write) => write.endsWith(' tours'))[0]).toBe('insertMany tours');
    expect(await bed.local('tours').get(refused.id)).toMatchObject({ _pendingSync: true, _syncRefusal: expect.stringMatching(/row-level security/) });
    expect(await bed.queue.getSyncQueueEntries()).toMatchObject([
      { recordId: refused.id, status: 'failed', lastError: expect.stringMatching(/row-level security/) },
      { recordId: child.id, status: 'pending', retryCount: 0, lastError: null },
    ]);
  });

  it('answers each update of a batch on its own: written, a conflict, gone, refused by a row rule', async () => {
    const bed = await setup(kind);
    const artist = await bed.api.entities.Artist.create({ name: `Batch ${crypto.randomUUID()}`, owner_email: myEmail });
    const tours = [];
    for (const name of ['kept', 'changed elsewhere', 'deleted elsewhere', 'moved away']) {
      tours.push(await bed.api.entities.Tour.create({ name, artist_id: String(artist.id), artist_name: String(artist.name) }));
    }
    const [kept, changed, deleted, moved] = tours;
    bed.offlineMode();
    for (const tour of [kept, changed, deleted]) await bed.api.entities.Tour.update(String(tour.id), { name: `${String(tour.name)}, edited here` });
    await bed.api.entities.Tour.update(String(moved.id), { artist_id: String(strangersArtist.id) });
    // Another device of the same user, meanwhile.
    await client.from('tours').update({ name: 'Edited on the phone', updated_at: '2020-01-01T00:00:00.000Z' }).eq('id', String(changed.id));
    await client.from('tours').delete().eq('id', String(deleted.id));
    bed.remote.writes.length = 0;
    bed.remote.reads.length = 0;
    bed.onlineMode();

    await bed.engine.processQueue();

    expect(bed.remote.writes).toEqual(['updateMany tours']);
    // The call's answers decide conflict and gone: no read of the rows before or after it.
    expect(bed.remote.reads.filter((read) => read.endsWith(' tours'))).toEqual([]);
    const onServer = await serverRows('tours', tours.map((tour) => tour.id));
    expect(onServer.get(String(kept.id))?.name).toBe('kept, edited here');
    expect(onServer.get(String(changed.id))?.name).toBe('Edited on the phone');
    expect(onServer.get(String(moved.id))?.artist_id).toBe(artist.id);
    expect((await bed.engine.getConflictRecords()).map((conflict) => conflict.recordId)).toEqual([changed.id]);
    expect(await bed.local('tours').get(deleted.id)).toBeNull();
    expect(await bed.local('tours').get(moved.id)).toMatchObject({ _syncRefusal: expect.stringMatching(/managers of both artists/) });
    expect((await bed.queue.getSyncQueueEntries()).map((entry) => [entry.recordId, entry.status])).toEqual([
      [changed.id, 'conflicted'],
      [moved.id, 'failed'],
    ]);
  });
});
