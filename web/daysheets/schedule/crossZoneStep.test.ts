import { describe, expect, it } from 'vitest';
import { timeZoneCrossZoneStep } from './crossZoneStep';
import { formatDuration, itemDurationMinutes } from './scheduleDuration';

describe('travel durations across zones', () => {
  const item = { id: 'i1', item_type: 'travel', title: 'Flight', start_time: '22:00', end_time: '01:30' };
  it.each([
    ['no zones: end minus start', item, [], '3h 30m'],
    ["the item's own zones", { ...item, departure_timezone: 'GMT', arrival_timezone: 'CET' }, [], '2h 30m'],
    ["the linked leg's zones", item, [{ linked_schedule_item_id: 'i1', departure_timezone: 'GMT', arrival_timezone: 'CET' }], '2h 30m'],
    ['the airports in the title', { ...item, title: 'Flight LHR → JFK', start_time: '10:00', end_time: '13:00' }, [], '8h'],
  ])('%s', (_name, travel, legs, text) => {
    expect(formatDuration(itemDurationMinutes(travel, legs, timeZoneCrossZoneStep))).toBe(text);
  });
});
