// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { nowIndicatorState } from './nowIndicator';
import { formatDuration, itemDurationMinutes } from './scheduleDuration';
import { scheduleItemType, travelSubTypeOf } from './scheduleItemTypes';
import { itemTimeText, sortScheduleItems } from './scheduleOrder';
import { msToNextMinute, zonedNow } from './zonedNow';

describe('order and visibility', () => {
  it('orders day-before, day-of by start text, day-after; 9:30 after 10:00', () => {
    const items = [
      { id: 'a', start_time: '09:30', date_offset: 'day_of' },
      { id: 'b', start_time: '10:00 - 11:00', date_offset: 'day_after' },
      { id: 'c', start_time: '21:00', date_offset: 'day_before' },
      { id: 'd', start_time: '9:30', date_offset: null },
      { id: 'e', start_time: '10:00', date_offset: 'odd' },
    ];
    expect(sortScheduleItems(items).map((item) => item.id)).toEqual(['c', 'a', 'e', 'd', 'b']);
  });

  it.each([
    ['10:00:00', '11:30:00', '10:00 - 11:30'],
    ['10:00', null, '10:00'],
    ['10:00 - 11:00', '', '10:00 - 11:00'],
  ])('times %s and %s read %s', (start, end, text) => {
    expect(itemTimeText(start, end)).toBe(text);
  });
});

describe('types', () => {
  it.each([
    [null, 'Flight to Oslo', 'flight'],
    [null, 'Fly home', 'flight'],
    [null, 'train', 'train'],
    [null, 'Van to Leeds', 'splitter_van'],
    [null, 'Gear van', 'gear_van'],
    [null, 'Truck convoy', 'gear_van'],
    [null, 'Driving', 'car'],
    [null, 'Walk', null],
    ['ferry', 'Flight', 'ferry'],
  ])('sub-type of %s / %j is %s', (stored, title, expected) => {
    expect(travelSubTypeOf(stored, title)).toBe(expected);
  });

  it('an unknown type is general', () => {
    expect(scheduleItemType('nonsense').label).toBe('General');
    expect(scheduleItemType('bus_pickup').label).toBe('Pick Up');
  });
});

describe('durations', () => {
  const travel = { id: 'i1', item_type: 'travel', start_time: '22:00', end_time: '01:30' };
  it.each([
    ['stored minutes win', { ...travel, estimated_duration_minutes: 95 }, [], 95],
    ['a linked leg', travel, [{ linked_schedule_item_id: 'i1', estimated_duration_minutes: 200 }], 200],
    ['an unlinked leg departing at the start', travel, [{ departure_time: '22:00', estimated_duration_minutes: 180 }], 180],
    ['a travel item 22:00-01:30 without zones', travel, [], 210],
    ['a plain item', { item_type: 'general', start_time: '10:00', end_time: '10:45' }, [], 45],
    ['no end', { item_type: 'general', start_time: '10:00' }, [], null],
    ['zero length', { item_type: 'general', start_time: '10:00', end_time: '10:00' }, [], null],
  ])('%s', (_name, item, legs, expected) => {
    expect(itemDurationMinutes(item, legs)).toBe(expected);
  });

  it('asks the cross-zone step for a travel item before the plain difference', () => {
    expect(itemDurationMinutes(travel, [], () => 150)).toBe(150);
    expect(itemDurationMinutes(travel, [], () => null)).toBe(210);
  });

  it.each([
    [210, '3h 30m'],
    [120, '2h'],
    [45, '45 mins'],
    [0, ''],
    [null, ''],
  ])('%s minutes read %j', (minutes, text) => {
    expect(formatDuration(minutes)).toBe(text);
  });
});

describe('now indicator', () => {
  const items = [
    { id: 'a', start_time: '10:00' },
    { id: 'b', start_time: '12:00', date_offset: 'day_of' },
    { id: 'c', start_time: '08:00', date_offset: 'day_before' },
    { id: 'd', start_time: 'TBC' },
  ];
  it.each([
    ['before the first item', 9 * 60, 'a', 0, []],
    ['at 11:00, half the first item', 11 * 60, 'a', 0.5, []],
    ['in the last item', 12 * 60 + 30, 'b', 0.5, ['a']],
    ['61 minutes after the last started', 13 * 60 + 1, null, 0, ['a', 'b']],
  ])('%s', (_name, now, current, progress, done) => {
    const state = nowIndicatorState(items, true, now);
    expect(state.currentId).toBe(current);
    expect(state.progress).toBeCloseTo(progress);
    expect([...state.doneIds].sort()).toEqual(done);
  });

  it('marks nothing on a day that is not today, or without items', () => {
    expect(nowIndicatorState(items, false, 13 * 60).doneIds.size).toBe(0);
    expect(nowIndicatorState([], true, 600).currentId).toBeNull();
  });

  it('9:30 still parses after 10:00 in list order', () => {
    const state = nowIndicatorState([{ id: 'x', start_time: '10:00' }, { id: 'y', start_time: '9:30' }], true, 10 * 60 + 15);
    expect(state.currentId).toBe('y');
    expect([...state.doneIds]).toEqual(['x']);
  });
});

describe('zoned now', () => {
  it.each([
    ['Europe/London', new Date('2025-07-01T10:00:00Z'), 11 * 60, '2025-07-01'],
    ['America/New_York', new Date('2025-07-01T02:30:00Z'), 22 * 60 + 30, '2025-06-30'],
    ['Asia/Tokyo', new Date('2025-01-01T15:00:00Z'), 0, '2025-01-02'],
  ])('in %s', (zone, now, minutes, today) => {
    expect(zonedNow(zone, now)).toEqual({ nowMinutes: minutes, todayISO: today, isValid: true });
  });

  it('falls back to the device time for an unknown zone', () => {
    expect(zonedNow('Not/AZone', new Date(2025, 0, 1, 8, 5)).isValid).toBe(false);
    expect(zonedNow(null, new Date(2025, 0, 1, 8, 5))).toEqual({ nowMinutes: 485, todayISO: '2025-01-01', isValid: false });
  });

  it.each([
    [new Date(2025, 0, 1, 8, 5, 30, 0), 30_000],
    [new Date(2025, 0, 1, 8, 5, 59, 950), 100],
  ])('waits for the next full minute', (now, ms) => {
    expect(msToNextMinute(now)).toBe(ms);
  });
});
