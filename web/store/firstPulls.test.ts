// The first pull of a table on this device, as pages see it: a table read for the first time is "pulling" until
// its full pull has ended, then "done" (or "failed", when the backend refused it); a table the device already
// holds rows of is never in a first pull.
import { describe, expect, it } from 'vitest';
import { entityTestbed } from './testing/entityTestbed';

const setup = entityTestbed();

describe('first pulls', () => {
  it.each([
    ['answered', false, ['pulling', 'done']],
    ['refused by the backend', true, ['pulling', 'failed']],
  ])('a first read of an empty table, %s', async (_case, refused, states) => {
    const { api, remote } = await setup('indexeddb');
    const firstPulls = await import('./firstPulls');
    remote.seed('tourvane_schedule_items', [{ id: 's1', tour_id: 't', venue_id: 'v', title: 'Doors', updated_at: '2026-01-01T00:00:00.000Z' }]);
    if (refused) remote.failNext('select', { message: 'permission denied', code: '42501' });
    const seen: Array<string | null> = [];
    firstPulls.onFirstPullChange(() => seen.push(firstPulls.firstPullState('tourvane_schedule_items')));
    await api.entities.TourvaneScheduleItem.filter({ tour_id: 't', venue_id: 'v' });
    expect(seen).toEqual(states);
    expect(firstPulls.firstPullsOutcome(['tourvane_schedule_items', 'tourvane_notes'])).toBe(refused ? 'failed' : null);
  });

  it('a failed first pull is not taken as an empty table: trying again pulls the table anew', async () => {
    const { api, remote } = await setup('indexeddb');
    const firstPulls = await import('./firstPulls');
    const { retryFailedFirstPulls } = await import('./hydration');
    remote.seed('tourvane_schedule_items', [{ id: 's1', tour_id: 't', venue_id: 'v', title: 'Doors', updated_at: '2026-01-01T00:00:00.000Z' }]);
    // The first pull and the read's own ask of the backend both fail, as they do without a network.
    remote.fail({ operation: 'select', error: { message: 'Failed to fetch', code: '' }, times: 2 });
    const read = () => api.entities.TourvaneScheduleItem.filter({ tour_id: 't', venue_id: 'v' });
    expect(await read()).toEqual([]);
    expect(firstPulls.firstPullsOutcome(['tourvane_schedule_items'])).toBe('failed');
    retryFailedFirstPulls(['tourvane_schedule_items']);
    expect((await read()).map((row) => row.title)).toEqual(['Doors']);
    expect(firstPulls.firstPullsOutcome(['tourvane_schedule_items'])).toBeNull();
  });

  it('a table the device already holds rows of has no first pull', async () => {
    const { api, local } = await setup('indexeddb');
    const firstPulls = await import('./firstPulls');
    await local('tourvane_notes').bulkPut([{ id: 'n1', tour_id: 't', venue_id: 'v' }]);
    await api.entities.TourvaneNote.filter({ tour_id: 't', venue_id: 'v' });
    expect(firstPulls.firstPullState('tourvane_notes')).toBeNull();
  });
});
