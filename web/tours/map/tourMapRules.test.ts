// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { dateQuery, hopModes, legendEntries, rowTitle, snapSheet, sortDates } from './tourMapRules';

const dates = sortDates([
  { id: 's3', date: '2026-06-05', day_type: 'show_day' },
  { id: 's1', date: '2026-06-01', day_type: 'show_day' },
  { id: 'off', date: '2026-06-02', day_type: 'travel_day' },
  { id: 's2', date: '2026-06-03', day_type: null },
  { id: 'd4', date: '2026-06-04', day_type: 'day_off' },
]);

describe('hop modes and legend', () => {
  it('a flight before show 2 and nothing before show 3 → "Flight" and "Unknown"', () => {
    const modes = hopModes(dates, [{ venue_id: 'off', travel_type: 'flight' }]);
    expect([...modes.entries()]).toEqual([
      ['s2', 'flight'],
      ['s3', null],
    ]);
    expect(legendEntries(modes).map((entry) => entry.label)).toEqual(['Flight', 'Unknown']);
  });

  it.each([
    [[{ venue_id: 'off', travel_type: 'car' }, { venue_id: 's2', travel_type: 'flight' }], 'flight', ['Flight', 'Unknown']],
    [[{ venue_id: 's2', travel_type: 'car' }, { venue_id: 'd4', travel_type: 'train' }, { venue_id: 's3', travel_type: 'bus' }], 'car', ['Road', 'Train']],
    [[{ venue_id: 's2', travel_type: null }], 'other', ['Unknown']],
    [[{ venue_id: 's1', travel_type: 'flight' }], null, []],
  ])('legs %j: hop into show 2 is %s, legend %j', (legs, second, legend) => {
    const modes = hopModes(dates, legs);
    expect(modes.get('s2')).toBe(second);
    expect(legendEntries(modes).map((entry) => entry.label)).toEqual(legend);
  });
});

describe('what is geocoded and shown', () => {
  it.each([
    [{ id: 'a', name: 'tbc', city: 'TBC', address: ' 1 Main St, Leeds ' }, '1 Main St, Leeds'],
    [{ id: 'a', name: 'TBC', city: 'tbc', country: '' }, ''],
    [{ id: 'a', name: 'Astra', city: 'TBC', country: 'DE' }, 'Astra, DE'],
    [{ id: 'a', name: '', city: 'Leeds', country: 'GB' }, 'Leeds, GB'],
  ])('%j asks for %j', (date, query) => {
    expect(dateQuery(date)).toBe(query);
  });

  it.each([
    [{ id: 'a', day_type: 'show_day', name: ' tbc ' }, 'TBC'],
    [{ id: 'a', day_type: null, name: 'Astra' }, 'Astra'],
    [{ id: 'a', day_type: 'travel_day', name: 'Astra' }, 'Travel day'],
  ])('%j is listed as %s', (date, title) => {
    expect(rowTitle(date)).toBe(title);
  });

  it.each([
    [45, false, 85],
    [85, false, 10],
    [10, false, 45],
    [30, true, 45],
    [70, true, 85],
    [20, true, 10],
  ])('sheet at %i%% (moved %s) snaps to %i%%', (height, moved, snapped) => {
    expect(snapSheet(height, moved)).toBe(snapped);
  });
});
