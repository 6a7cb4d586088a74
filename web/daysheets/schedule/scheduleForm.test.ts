// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  bulkDeleteMessage,
  deleteOneAfterAnother,
  durationMinutesOf,
  emptyScheduleForm,
  lacksSelectedUsers,
  scheduleFormOf,
  scheduleItemRecord,
  tickedVisible,
  toggledItem,
  toggledSelectAll,
} from './scheduleForm';

const form = (changes: Partial<ReturnType<typeof emptyScheduleForm>>) => ({ ...emptyScheduleForm(), title: ' Bus ', start_time: '09:00', ...changes });

describe('the record a save writes', () => {
  it.each([
    ['a pick-up keeps its trimmed address', { item_type: 'bus_pickup', pickup_address: '  1 Hotel Row ' }, { pickup_address: '1 Hotel Row', travel_sub_type: null }],
    ['a drop-off too', { item_type: 'drop_off', pickup_address: 'Stage door' }, { pickup_address: 'Stage door' }],
    ['an empty address is null', { item_type: 'bus_pickup', pickup_address: '   ' }, { pickup_address: null }],
    ['other types drop a typed address', { item_type: 'general', pickup_address: 'Somewhere' }, { pickup_address: null }],
    ['travel keeps its travel type', { item_type: 'travel', travel_sub_type: 'ferry' }, { travel_sub_type: 'ferry', pickup_address: null }],
    ['travel without a type stores none', { item_type: 'travel' }, { travel_sub_type: null }],
    ['other types drop a chosen travel type', { item_type: 'meal', travel_sub_type: 'ferry' }, { travel_sub_type: null }],
    ['a duration of 2 h 15 min', { item_type: 'travel', duration_hours: '2', duration_minutes: '15' }, { estimated_duration_minutes: 135 }],
    ['no duration typed', { item_type: 'travel' }, { estimated_duration_minutes: null }],
    ['a colour', { custom_color: '#10B981' }, { custom_color: '#10B981' }],
    ['the default colour is null', { custom_color: null }, { custom_color: null }],
    ['the title is trimmed and copied', {}, { title: 'Bus', activity: 'Bus', start_time: '09:00', time: '09:00', date_offset: 'day_of', item_type: 'general', description: null }],
  ])('%s', (_case, changes, expected) => {
    expect(scheduleItemRecord(form(changes), 'T', 'D')).toMatchObject({ tour_id: 'T', venue_id: 'D', ...expected });
  });

  it('writes the end only when given', () => {
    expect(scheduleItemRecord(form({}), 'T', 'D')).not.toHaveProperty('end_time');
    expect(scheduleItemRecord(form({ end_time: '10:00' }), 'T', 'D')).toHaveProperty('end_time', '10:00');
  });

  it.each([
    ['', '', null],
    ['0', '0', null],
    ['0', '45', 45],
    ['3', '', 180],
    ['48', '59', 2939],
    ['x', '5', 5],
  ])('%s h %s min is %s minutes', (hours, minutes, total) => {
    expect(durationMinutesOf(hours, minutes)).toBe(total);
  });

  it.each([
    [{ visibility_mode: 'selected_users' as const, visible_user_ids: [] }, true],
    [{ visibility_mode: 'selected_users' as const, visible_user_ids: ['u1'] }, false],
    [{ visibility_mode: 'everyone' as const, visible_user_ids: [] }, false],
  ])('refusing %j: %s', (visibility, refused) => {
    expect(lacksSelectedUsers(visibility)).toBe(refused);
  });
});

describe('editing opens the form filled from the item', () => {
  it.each([
    ['a duration splits into hours and minutes', { estimated_duration_minutes: 135 }, { duration_hours: '2', duration_minutes: '15' }],
    ['whole hours', { estimated_duration_minutes: 120 }, { duration_hours: '2', duration_minutes: '0' }],
    ['no duration', { estimated_duration_minutes: null }, { duration_hours: '', duration_minutes: '' }],
    ['seconds are cut from the times', { start_time: '10:00:00', end_time: '11:30:00' }, { start_time: '10:00', end_time: '11:30' }],
    ['the address, travel type and colour', { pickup_address: 'Gate 2', travel_sub_type: 'train', custom_color: '#DC2626' }, { pickup_address: 'Gate 2', travel_sub_type: 'train', custom_color: '#DC2626' }],
    ['a missing type and offset', { item_type: null, date_offset: null }, { item_type: 'general', date_offset: 'day_of' }],
  ])('%s', (_case, item, expected) => {
    expect(scheduleFormOf({ title: 'x', ...item })).toMatchObject(expected);
  });

  it('saves an untouched item back as it was', () => {
    const item = { title: 'Flight', item_type: 'travel', travel_sub_type: 'flight', start_time: '10:00', end_time: '12:00', date_offset: 'day_after', estimated_duration_minutes: 95, custom_color: '#3B82F6', description: 'BA 123' };
    expect(scheduleItemRecord(scheduleFormOf(item), 'T', 'D')).toMatchObject(item);
  });
});

describe('ticking items for a bulk delete', () => {
  it.each([
    ['none ticked: all', [], ['a', 'b', 'c'], ['a', 'b', 'c']],
    ['some ticked: all', ['b'], ['a', 'b', 'c'], ['a', 'b', 'c']],
    ['all ticked: none', ['a', 'b', 'c'], ['a', 'b', 'c'], []],
    ['nothing listed: none', ['a'], [], []],
  ])('Select All / Deselect with %s', (_case, ticked, visible, expected) => {
    expect([...toggledSelectAll(new Set(ticked), visible)]).toEqual(expected);
  });

  it('ticks and unticks one item', () => {
    expect([...toggledItem(new Set(['a']), 'b')]).toEqual(['a', 'b']);
    expect([...toggledItem(new Set(['a', 'b']), 'a')]).toEqual(['b']);
  });

  it('counts only items still listed, in list order', () => {
    expect(tickedVisible(new Set(['gone', 'c', 'a']), ['a', 'b', 'c'])).toEqual(['a', 'c']);
  });

  it.each([
    [2, 'Delete 2 items?'],
    [5, 'Delete 5 items?'],
  ])('asks about %s items', (count, message) => {
    expect(bulkDeleteMessage(count)).toBe(message);
  });

  it('deletes one after another and stops at a failure', async () => {
    const steps: string[] = [];
    const remove = async (id: string) => {
      steps.push(`start ${id}`);
      await Promise.resolve();
      if (id === 'c') throw new Error('offline');
      steps.push(`end ${id}`);
    };
    await expect(deleteOneAfterAnother(['a', 'b', 'c', 'd'], remove)).rejects.toThrow('offline');
    expect(steps).toEqual(['start a', 'end a', 'start b', 'end b', 'start c']);
  });
});
