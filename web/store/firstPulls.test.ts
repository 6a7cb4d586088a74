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
    expect(firstPulls.isFirstPullPending(['tourvane_schedule_items'])).toBe(false);
  });

  it('a table the device already holds rows of has no first pull', async () => {
    const { api, local } = await setup('indexeddb');
    const firstPulls = await import('./firstPulls');
    await local('tourvane_notes').bulkPut([{ id: 'n1', tour_id: 't', venue_id: 'v' }]);
    await api.entities.TourvaneNote.filter({ tour_id: 't', venue_id: 'v' });
    expect(firstPulls.firstPullState('tourvane_notes')).toBeNull();
  });
});
