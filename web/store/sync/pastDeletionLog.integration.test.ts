// A device away longer than the backend keeps its deletion log, against the running local backend (real server
// and PostgreSQL, the real backend client) over both local stores: the backend refuses the device's old cursor,
// and the full synchronisation that follows leaves the device with the backend's records, whatever share of
// them went meanwhile, keeping only what holds unsent work here, and says what it removed.
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import { expect, it } from 'vitest';
// @ts-expect-error the backend's test support is plain JavaScript
import { ownerRows } from '../../../backend/tests/features/support/ownerSql.mjs';
import { createConfirmedAccount, readLocalBackend, setUpOnceForEveryTest } from '../testing/localBackend';
import { createSupabaseRemote } from '../remoteSupabase';
import type { Row } from '../remote';
import { entityTestbed, STORE_KINDS } from '../testing/entityTestbed';

let me: { email: string; client: SupabaseClient };

setUpOnceForEveryTest(async () => {
  const backend = readLocalBackend();
  const email = `away-${crypto.randomUUID()}@tourvane.test`;
  const password = 'Integration-pass-123';
  await createConfirmedAccount(backend, email, password);
  const client = createClient(backend.url, backend.publicKey, { auth: { persistSession: false, autoRefreshToken: false } });
  const { error } = await client.auth.signInWithPassword({ email, password });
  if (error) throw new Error(`Sign-in failed: ${error.message}`);
  me = { email, client };
}, 60000);

const setup = entityTestbed(() => createSupabaseRemote(me.client));

/** Weeks pass: the backend's log forgets these records' deletions (longer ago than it keeps them). */
function pruneDeletionsOf(ids: string[]): void {
  const asOwner = ownerRows as (script: string, vars?: Record<string, string>) => string[][];
  asOwner("UPDATE tourvane_internal.deleted_records SET deleted_at = now() - interval '9 weeks' WHERE record_id = ANY(string_to_array(:'ids', ','))", {
    ids: ids.join(','),
  });
  asOwner("SELECT tourvane_internal.prune_deletion_log(interval '8 weeks')");
}

const idsOf = (rows: Row[]) => rows.map((row) => String(row.id)).sort();

it.each(STORE_KINDS)(
  'leaves a device away past the deletion log with the one tour of four not deleted elsewhere, and its unsent work, over %s',
  async (kind) => {
    const bed = await setup(kind);
    bed.fullSync.registerFullSync((await import('./userDataSync')).syncAllUserData);
    const told: string[] = [];
    (await import('./engineContext')).configureSyncEngine({ notifyUser: (message) => told.push(message) });
    const { Artist, Tour, TourvaneTourDate } = bed.api.entities;
    const artist = await Artist.create({ name: `Away ${crypto.randomUUID()}`, owner_email: me.email });
    const tours: Row[] = [];
    const dates: Row[] = [];
    for (const n of [1, 2, 3, 4]) {
      const tour = await Tour.create({ name: `Tour ${n}`, artist_id: artist.id as string, artist_name: artist.name as string });
      tours.push(tour);
      for (const day of ['2027-05-01', '2027-05-02']) dates.push(await TourvaneTourDate.create({ tour_id: tour.id as string, date: day }));
    }
    // The device follows the deletion logs of both tables.
    await bed.pull.pullSync('tours');
    await bed.pull.pullSync('tour_dates');

    bed.offlineMode();
    const madeAway = await Tour.create({ name: 'Made while away', artist_id: artist.id as string, artist_name: artist.name as string });
    const [keptDate] = dates;
    await TourvaneTourDate.update(String(keptDate.id), { date: '2027-06-01' });
    // Another device of the account deletes three of the four tours (their show dates go with them).
    const [kept, ...deleted] = tours;
    for (const tour of deleted) expect((await me.client.from('tours').delete().eq('id', String(tour.id))).error).toBeNull();
    const deletedDates = dates.filter((date) => date.tour_id !== kept.id);
    pruneDeletionsOf(idsOf([...deleted, ...deletedDates]));

    bed.onlineMode();
    await bed.pull.pullSync('tours');
    await bed.api.settleBackgroundWork();

    // (The account's records of other tests come too: only this artist's are looked at.)
    const ours = new Set([...tours, madeAway].map((tour) => tour.id));
    const localTours = (await bed.local('tours').toArray()).filter((tour) => tour.artist_id === artist.id);
    const localDates = (await bed.local('tour_dates').toArray()).filter((date) => ours.has(date.tour_id));
    expect(idsOf(localTours)).toEqual(idsOf([kept, madeAway]));
    expect(idsOf(localDates)).toEqual(idsOf(dates.filter((date) => date.tour_id === kept.id)));
    expect(await bed.local('tour_dates').get(String(keptDate.id))).toMatchObject({ date: '2027-06-01', _pendingSync: true });
    expect(told).toEqual([
      'This device was away longer than the server keeps its record of deletions: 9 records deleted on other devices meanwhile were removed from it (Tour dates 6, Tours 3)',
    ]);
    expect(bed.engine.getSyncStatus().lastError).toBeNull();

    // The work kept reaches the backend.
    await bed.engine.processQueue();
    const onServer = await me.client.from('tours').select('id').eq('artist_id', String(artist.id));
    expect(idsOf(onServer.data ?? [])).toEqual(idsOf([kept, madeAway]));
    expect(await bed.queue.getSyncQueueEntries()).toEqual([]);
  },
);
