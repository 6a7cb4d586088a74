// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { dayToChoose, daysOf, deleteDayMessage, newDayRecords, redatePlan, shiftedStay, tourIdFrom } from './tourDays';

const days = daysOf([
  { id: 'c', tour_id: 't', date: '2025-03-12', name: 'Hall', day_type: 'travel_day' },
  { id: 'a', tour_id: 't', date: '2025-03-08' },
  { id: 'b', tour_id: 't', date: '2025-03-10', venue_name: 'Arena', venue_city: 'Leeds' },
]);

describe('days', () => {
  it('maps and sorts the records', () => {
    expect(days.map((day) => day.id)).toEqual(['a', 'b', 'c']);
    expect(days[0]).toMatchObject({ name: 'TBC', city: 'TBC', country: '', day_type: 'show_day' });
    expect(days[1]).toMatchObject({ name: 'Arena', city: 'Leeds' });
  });

  it.each([
    ['?tourId=T', 'T'],
    ['?tour=T&date=2025-03-10', 'T'],
    ['?id=T', 'T'],
    ['?tour_id=T', 'T'],
    ['?x=1', null],
  ])('the tour id of %s is %s', (query, id) => {
    expect(tourIdFrom(new URLSearchParams(query))).toBe(id);
  });

  it.each([
    ['a date not in the tour chooses today', '?tour=T&date=2025-01-01', '2025-03-10', 'b'],
    ['else the next day', '?tour=T&date=2025-01-01', '2025-03-09', 'b'],
    ['else the last', '?tour=T', '2025-04-01', 'c'],
    ['a date of the tour', '?tour=T&date=2025-03-12', '2025-03-08', 'c'],
  ])('%s', (_name, query, today, id) => {
    expect(dayToChoose(days, query, null, new Set(), today)?.id).toBe(id);
  });

  it('applies one query text once; another query (even only venueId) again', () => {
    const applied = new Set<string>();
    expect(dayToChoose(days, '?tour=T&date=2025-03-12', null, applied, '2025-03-08')?.id).toBe('c');
    expect(dayToChoose(days, '?tour=T&date=2025-03-12', 'a', applied, '2025-03-08')).toBeNull();
    expect(dayToChoose(days, '?tour=T&date=2025-03-12&venueId=c', 'a', applied, '2025-03-08')?.id).toBe('c');
  });

  it('creates new days as TBC show days in the home country', () => {
    const records = newDayRecords('t', ['2025-05-01', '2025-05-02'], 'GB');
    expect(records.map(({ id: _id, ...rest }) => rest)).toEqual([
      { tour_id: 't', date: '2025-05-01', name: 'TBC', city: 'TBC', country: 'GB', day_type: 'show_day' },
      { tour_id: 't', date: '2025-05-02', name: 'TBC', city: 'TBC', country: 'GB', day_type: 'show_day' },
    ]);
  });

  it('asks before deleting a day', () => {
    expect(deleteDayMessage('TBC', '2025-03-08')).toBe('Delete "TBC" on 8 Mar? This will also remove all schedule items, notes, contacts, and other data for this date.');
  });
});

describe('re-dating', () => {
  it.each([
    ['one stay by -1', '2025-03-10', '2025-03-09', [{ id: 's', check_in_date: '2025-03-10', check_out_date: '2025-03-12' }], [], 'Also shift 1 hotel night by -1 day'],
    ['stays and legs by +2', '2025-03-10', '2025-03-12', [{ id: 's1', check_in_date: '2025-03-10' }, { id: 's2', check_out_date: '2025-03-10' }], [{ id: 'l', date: '2025-03-10' }], 'Also shift 2 hotel nights and 1 travel item by +2 days'],
    ['nothing affected', '2025-03-10', '2025-03-11', [{ id: 's', check_in_date: '2025-03-01' }], [{ id: 'l', date: '2025-03-09' }], null],
    ['unchanged date', '2025-03-10', '2025-03-10', [{ id: 's', check_in_date: '2025-03-10' }], [], null],
  ])('%s', (_name, current, next, stays, legs, label) => {
    expect(redatePlan(current, next, stays, legs).label).toBe(label);
  });

  it('moves a stay as a whole, across a month end', () => {
    expect(shiftedStay({ id: 's', check_in_date: '2025-03-10', check_out_date: '2025-03-12' }, -1)).toEqual({ check_in_date: '2025-03-09', check_out_date: '2025-03-11' });
    expect(shiftedStay({ id: 's', check_in_date: '2025-03-31', check_out_date: null }, 1)).toEqual({ check_in_date: '2025-04-01', check_out_date: null });
  });
});
