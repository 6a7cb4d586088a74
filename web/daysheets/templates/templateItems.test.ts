// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { appliedMessage, daysInRange, normaliseTemplateItems, scheduleItemsFromTemplate, templateSavable } from './templateItems';

const days = [
  { id: 'd3', date: '2025-06-03', name: 'Lyon' },
  { id: 'd1', date: '2025-06-01', name: 'Paris' },
  { id: 'd4', date: '2025-06-04', name: 'Nice' },
  { id: 'd2', date: '2025-06-02', name: 'Off' },
  { id: 'd5', date: '2025-06-09', name: 'Late' },
];

describe('normaliseTemplateItems', () => {
  it.each([
    ['an item without a start is dropped', [{ title: 'Doors', start_time: '' }], []],
    ['an item without a title is dropped', [{ title: '  ', start_time: '19:00' }], []],
    [
      'defaults fill the rest, blanks become null',
      [{ title: ' Doors ', start_time: '19:00', end_time: '', description: '  ' }],
      [{ title: 'Doors', start_time: '19:00', end_time: null, description: null, item_type: 'general', travel_sub_type: null, date_offset: 'day_of' }],
    ],
    [
      'a travel sub type stays only on travel items',
      [
        { title: 'Bus', start_time: '08:00', item_type: 'travel', travel_sub_type: 'bus' },
        { title: 'Load in', start_time: '12:00', item_type: 'production', travel_sub_type: 'bus', date_offset: 'day_before' },
      ],
      [
        { title: 'Bus', start_time: '08:00', end_time: null, description: null, item_type: 'travel', travel_sub_type: 'bus', date_offset: 'day_of' },
        { title: 'Load in', start_time: '12:00', end_time: null, description: null, item_type: 'production', travel_sub_type: null, date_offset: 'day_before' },
      ],
    ],
  ])('%s', (_case, items, expected) => {
    expect(normaliseTemplateItems(items)).toEqual(expected);
  });

  it.each([
    ['Festival day', [{ title: 'Doors', start_time: '19:00' }], true],
    ['   ', [{ title: 'Doors', start_time: '19:00' }], false],
    ['Festival day', [{ title: '', start_time: '19:00' }, { title: ' ', start_time: '20:00' }], false],
  ])('templateSavable(%j) is %s', (name, items, expected) => {
    expect(templateSavable(name, items)).toBe(expected);
  });
});

describe('daysInRange', () => {
  it.each([
    ['2025-06-01', '2025-06-04', ['d1', 'd2', 'd3', 'd4']],
    ['2025-06-03', '2025-06-03', ['d3']],
    ['2025-06-05', '2025-06-01', []],
    ['', '2025-06-04', []],
  ])('from %s to %s', (from, to, ids) => {
    expect(daysInRange(days, from, to).map((day) => day.id)).toEqual(ids);
  });
});

describe('scheduleItemsFromTemplate', () => {
  const items = normaliseTemplateItems([
    { title: 'Load in', start_time: '12:00', end_time: '14:00' },
    { title: 'Soundcheck', start_time: '16:00', description: 'Full band' },
    { title: 'Bus call', start_time: '23:30', item_type: 'travel', travel_sub_type: 'bus', date_offset: 'day_after' },
  ]);

  it('appends every item to every day of a four-day range: twelve items across four shows', () => {
    const targets = daysInRange(days, '2025-06-01', '2025-06-04').map((day) => day.id);
    const created = scheduleItemsFromTemplate('t1', targets, items);
    expect(created).toHaveLength(12);
    expect(created.map((item) => item.venue_id)).toEqual(['d1', 'd1', 'd1', 'd2', 'd2', 'd2', 'd3', 'd3', 'd3', 'd4', 'd4', 'd4']);
    expect(appliedMessage(created.length, targets.length)).toBe('Added 12 items across 4 shows.');
  });

  it('writes the schedule fields: start doubles as time, title as activity, visible to everyone', () => {
    const [loadIn, soundcheck, bus] = scheduleItemsFromTemplate('t1', ['d1'], items);
    expect(loadIn).toEqual({
      tour_id: 't1', venue_id: 'd1', title: 'Load in', start_time: '12:00', time: '12:00', activity: 'Load in', description: null,
      item_type: 'general', travel_sub_type: null, date_offset: 'day_of', visibility_mode: 'everyone', visible_user_ids: [], end_time: '14:00',
    });
    expect(soundcheck).not.toHaveProperty('end_time');
    expect(soundcheck.description).toBe('Full band');
    expect(bus).toMatchObject({ item_type: 'travel', travel_sub_type: 'bus', date_offset: 'day_after' });
  });

  it.each([
    [1, 1, 'Added 1 item across 1 show.'],
    [3, 1, 'Added 3 items across 1 show.'],
  ])('appliedMessage(%i, %i)', (itemCount, showCount, text) => {
    expect(appliedMessage(itemCount, showCount)).toBe(text);
  });
});
