// The road list's two writes over a real store (the browser store and a SQLite file): deleting a tour with
// its money records (the one tour delete), and "Retry Init", which must leave the store and its queue of unsent
// writes alone.
import { QueryClient } from '@tanstack/react-query';
import { describe, expect, it, vi } from 'vitest';
import { entityTestbed, STORE_KINDS } from '../../store/testing/entityTestbed';
import { deleteTour } from '../../tours/rules/tourOperations';
import { retryInit } from './retryInit';

const setup = entityTestbed();
// A real SQLite file through its command-line program: slow on a busy machine.
const SLOW = 30000;

type Bed = Awaited<ReturnType<typeof setup>>;

/** Two tours, each with an expense and a cash entry, written offline so they wait in the queue. */
async function twoToursOffline(bed: Bed) {
  bed.offlineMode();
  const { Tour, Expense, CashEntry } = bed.api.entities;
  const [gone, kept] = await Promise.all([Tour.create({ name: 'Gone' }), Tour.create({ name: 'Kept' })]);
  for (const tour of [gone, kept]) {
    await Expense.create({ tour_id: tour.id, amount: 12.5, category: 'per_diems', payment_method: 'cash' });
    await Expense.create({ tour_id: tour.id, amount: 3, category: 'misc_expenses', payment_method: 'cash' });
    await CashEntry.create({ tour_id: tour.id, amount: 50, currency: 'GBP', description: 'Float', created_by: 'user' });
  }
  return { gone: gone.id, kept: kept.id };
}

const rowsOf = async (bed: Bed, tourId: string) => ({
  expenses: (await bed.api.entities.Expense.filter({ tour_id: tourId })).length,
  cash: (await bed.api.entities.CashEntry.filter({ tour_id: tourId })).length,
  tour: (await bed.api.entities.Tour.list()).some((t) => t.id === tourId),
});

describe.each(STORE_KINDS)('the road list over %s', (kind) => {
  it('deletes a tour with its expenses and cash entries; another tour keeps its own', async () => {
    const bed = await setup(kind);
    const { gone, kept } = await twoToursOffline(bed);
    await deleteTour(bed.api.entities, gone);
    expect(await rowsOf(bed, gone)).toEqual({ expenses: 0, cash: 0, tour: false });
    expect(await rowsOf(bed, kept)).toEqual({ expenses: 2, cash: 1, tour: true });
    // Offline, only the tour's own writes wait: its records' unsent creates went with it.
    const waiting = (await bed.queue.getSyncQueueEntries()).filter((entry) => entry.recordId === gone || entry.data?.tour_id === gone);
    expect(waiting.map((entry) => [entry.tableName, entry.operation])).toEqual([
      ['tours', 'create'],
      ['tours', 'delete'],
    ]);
  }, SLOW);

  it('"Retry Init" empties the query caches and reloads; the store and its queue stay', async () => {
    const bed = await setup(kind);
    const { gone } = await twoToursOffline(bed);
    const queued = await bed.queue.getSyncQueueEntries();
    expect(queued.length).toBe(8);
    const queryClient = new QueryClient();
    queryClient.setQueryData(['roadTours'], [{ id: gone }]);
    queryClient.setQueryData(['roadArtists'], []);
    const reload = vi.fn();

    retryInit(queryClient, reload);

    expect(queryClient.getQueryCache().getAll()).toEqual([]);
    expect(reload).toHaveBeenCalledOnce();
    expect(await bed.queue.getSyncQueueEntries()).toEqual(queued);
    expect(await rowsOf(bed, gone)).toEqual({ expenses: 2, cash: 1, tour: true });
  }, SLOW);
});
