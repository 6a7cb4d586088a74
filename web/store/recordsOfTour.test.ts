// The local side of deleting a tour, over both stores (the browser store and a real SQLite file): the tour's
// records go with it as the backend deletes them (those naming the tour, those placed on its show dates, items
// and rider packs), with their queued writes and conflicts; an artist's rider pack linked to the tour stays,
// unlinked; nothing of another tour is touched.
import { describe, expect, it } from 'vitest';
import { CONFLICTS } from './schema';
import { entityTestbed, STORE_KINDS } from './testing/entityTestbed';

const setup = entityTestbed();
// A real SQLite file through its command-line program: slow on a busy machine.
const SLOW = 30000;

describe.each(STORE_KINDS)('a tour deleted here, over %s', (kind) => {
  it('takes its records along and leaves the rest alone', async () => {
    const bed = await setup(kind);
    const e = bed.api.entities;
    bed.offlineMode();
    const [tour, other] = [await e.Tour.create({ name: 'Gone' }), await e.Tour.create({ name: 'Kept' })];
    const date = await e.TourvaneTourDate.create({ tour_id: tour.id, date: '2027-03-01' });
    const item = await e.MerchItem.create({ tour_id: tour.id, name: 'Shirt' });
    const tourPack = await e.RiderPack.create({ tour_id: tour.id, title: 'Tour rider' });
    const artistPack = await e.RiderPack.create({ tour_id: tour.id, artist_id: 'a1', title: 'Artist rider' });
    const gone = {
      tour_dates: date,
      merch_items: item,
      rider_packs: tourPack,
      tourvane_notes: await e.TourvaneNote.create({ tour_date_id: date.id, venue_id: date.id, title: 'Load in' }),
      merch_prices: await e.MerchPrice.create({ item_id: item.id, currency: 'GBP', amount: 20 }),
      rider_channels: await e.RiderChannel.create({ rider_pack_id: tourPack.id, channel_number: 1 }),
      expenses: await e.Expense.create({ tour_id: tour.id, amount: 5 }),
    };
    const kept = await e.TourvaneTourDate.create({ tour_id: other.id, date: '2027-03-02' });
    await (await bed.offline.activeAdapter()).add(CONFLICTS, { tableName: 'expenses', recordId: gone.expenses.id, detectedAt: 'x' });

    await e.Tour.delete(tour.id);

    for (const [table, row] of Object.entries(gone)) expect({ table, here: await bed.local(table).get(row.id) }).toEqual({ table, here: null });
    expect(await bed.local('rider_packs').get(artistPack.id)).toMatchObject({ title: 'Artist rider', tour_id: null });
    expect(await bed.local('tour_dates').get(kept.id)).toMatchObject({ tour_id: other.id });
    const queued = (await bed.queue.getSyncQueueEntries()).map((entry) => [entry.tableName, entry.operation, entry.data?.tour_id ?? null]);
    expect(queued).toEqual([
      ['tours', 'create', null],
      ['tours', 'create', null],
      // The artist's pack is sent unlinked: its tour will be gone by then.
      ['rider_packs', 'create', null],
      ['tour_dates', 'create', other.id],
      ['tours', 'delete', null],
    ]);
    expect(await (await bed.offline.activeAdapter()).toArray(CONFLICTS)).toEqual([]);
  }, SLOW);
});
