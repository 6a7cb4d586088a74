// Deleting a tour takes what belongs to it, against the running local backend (real server and PostgreSQL, the
// real backend client) over both local stores: the bare tour delete that the bin and the artist page make, online
// or offline, leaves none of the tour's records on the server or on this device, and a device that keeps copies
// of them learns that they went with the tour when it was deleted elsewhere.
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import { describe, expect, it } from 'vitest';
import { deleteElsewhere } from './testing/deletionLog';
import { createConfirmedAccount, localBackendServiceKey, readLocalBackend, setUpOnceForEveryTest } from './testing/localBackend';
import { createSupabaseRemote } from './remoteSupabase';
import type { Row } from './remote';
import { entityTestbed, STORE_KINDS } from './testing/entityTestbed';

let me: { email: string; client: SupabaseClient };
let service: SupabaseClient;

setUpOnceForEveryTest(async () => {
  const backend = readLocalBackend();
  const email = `tour-deletion-${crypto.randomUUID()}@tourvane.test`;
  const password = 'Integration-pass-123';
  await createConfirmedAccount(backend, email, password);
  const client = createClient(backend.url, backend.publicKey, { auth: { persistSession: false, autoRefreshToken: false } });
  const { error } = await client.auth.signInWithPassword({ email, password });
  if (error) throw new Error(`Sign-in failed: ${error.message}`);
  me = { email, client };
  service = createClient(backend.url, localBackendServiceKey(), { auth: { persistSession: false, autoRefreshToken: false } });
}, 60000);

const setup = entityTestbed(() => createSupabaseRemote(me.client));
type Bed = Awaited<ReturnType<typeof setup>>;

/** Whether the backend still holds the row, whoever could read it. */
async function onServer(table: string, id: unknown): Promise<boolean> {
  const { data, error } = await service.from(table).select('id').eq('id', String(id));
  if (error) throw new Error(error.message);
  return (data ?? []).length > 0;
}

/** A tour of an artist of mine with a show date, its day-sheet item and an expense; answers them by table. */
async function tourWithRecords(bed: Bed): Promise<Record<string, Row>> {
  const { Artist, Tour, TourvaneTourDate, TourvaneScheduleItem, Expense } = bed.api.entities;
  const artist = await Artist.create({ name: `Deleted tour's band ${crypto.randomUUID()}`, owner_email: me.email });
  const tour = await Tour.create({ name: 'Called off', artist_id: artist.id, artist_name: artist.name });
  const date = await TourvaneTourDate.create({ tour_id: tour.id, date: '2027-10-02' });
  return {
    tours: tour,
    tour_dates: date,
    tourvane_schedule_items: await TourvaneScheduleItem.create({ tour_id: tour.id, tour_date_id: date.id, venue_id: date.id, title: 'Soundcheck' }),
    expenses: await Expense.create({ tour_id: tour.id, amount: 40, category: 'misc_expenses' }),
  };
}

async function expectGoneEverywhere(bed: Bed, records: Array<[string, Row]>): Promise<void> {
  for (const [table, row] of records) {
    expect({ table, onServer: await onServer(table, row.id), here: await bed.local(table).get(row.id) }).toEqual({ table, onServer: false, here: null });
  }
  expect(await bed.queue.getSyncQueueEntries()).toEqual([]);
}

describe.each(STORE_KINDS)('deleting a tour, over %s', (kind) => {
  it('takes its show dates, day sheets and money along, with the bare tour delete of the bin and the artist page', async () => {
    const bed = await setup(kind);
    const records = await tourWithRecords(bed);

    await bed.api.entities.Tour.delete(String(records.tours.id));

    await expectGoneEverywhere(bed, Object.entries(records));
  });

  it('takes them along when the tour is deleted offline, also those made offline and never sent', async () => {
    const bed = await setup(kind);
    const sent = await tourWithRecords(bed);
    bed.offlineMode();
    const unsent = await bed.api.entities.TourvaneTourDate.create({ tour_id: String(sent.tours.id), date: '2027-10-03' });
    await bed.api.entities.Tour.delete(String(sent.tours.id));
    expect(await bed.local('tour_dates').get(sent.tour_dates.id)).toBeNull();
    bed.onlineMode();

    await bed.engine.processQueue();

    await expectGoneEverywhere(bed, [...Object.entries(sent), ['tour_dates', unsent]]);
    expect(bed.engine.getSyncStatus()).toMatchObject({ failed: 0, pending: 0 });
  });

  it('tells a device that keeps its records that they went with the tour deleted on another device', async () => {
    const bed = await setup(kind);
    const records = await tourWithRecords(bed);
    const [edited] = await Promise.all([
      bed.api.entities.Expense.create({ tour_id: String(records.tours.id), amount: 15, category: 'per_diems' }),
      bed.pull.pullSync('expenses'),
    ]);
    bed.offlineMode();
    await bed.api.entities.Expense.update(String(edited.id), { amount: 16 });
    // Another device of the same user deletes the tour alone.
    await deleteElsewhere(me.client, { expenses: [String(records.expenses.id), String(edited.id)] }, () =>
      me.client.from('tours').delete().eq('id', String(records.tours.id)),
    );
    bed.onlineMode();

    await bed.pull.pullSync('expenses');
    await bed.engine.processQueue();

    expect(await bed.local('expenses').get(records.expenses.id)).toBeNull();
    for (const row of [records.expenses, edited]) expect(await onServer('expenses', row.id)).toBe(false);
    expect(await bed.local('expenses').get(edited.id)).toBeNull();
    expect(await bed.queue.getSyncQueueEntries()).toEqual([]);
  });
});
