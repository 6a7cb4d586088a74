// @vitest-environment node
import { beforeAll, describe, expect, it } from 'vitest';
import { resolveDayTimeZone, type DayTimeZoneInput } from './dayTimeZone';
import { loadWorldCities, type WorldCities } from './worldCities';

let cities: WorldCities;
beforeAll(async () => {
  cities = await loadWorldCities();
});

const day = (city: string, country: string, date = '2025-01-10') => ({ city, country, date });

describe('resolveDayTimeZone', () => {
  it.each<[string, DayTimeZoneInput, { abbr: string | null; iana: string | null }]>([
    ['a show in Sydney in January', { venue: day('Sydney', 'Australia') }, { abbr: 'AEDT', iana: 'Australia/Sydney' }],
    ['a show in Sydney in July', { venue: day('Sydney', 'Australia', '2025-07-10') }, { abbr: 'AEST', iana: 'Australia/Sydney' }],
    ['a given date over the show date', { venue: day('London', 'UK'), date: '2025-08-15' }, { abbr: 'BST', iana: 'Europe/London' }],
    ['a show in Phoenix', { venue: day('Phoenix', 'USA', '2025-07-10') }, { abbr: 'MST', iana: 'America/Phoenix' }],
    [
      'the stay when the venue tells nothing',
      { venue: day('', ''), accommodation: { city: 'Berlin', country: 'Germany' } },
      { abbr: 'CET', iana: 'Europe/Berlin' },
    ],
    [
      'the venue before the stay',
      { venue: day('Paris', 'France'), accommodation: { city: 'London', country: 'UK' } },
      { abbr: 'CET', iana: 'Europe/Paris' },
    ],
    [
      'the last arrival zone when no place is known',
      { venue: day('', ''), travelArrivalTimezone: 'CST' },
      { abbr: 'CST', iana: 'America/Chicago' },
    ],
    [
      'an arrival zone no candidate has',
      { venue: day('', ''), travelArrivalTimezone: 'CST-CN' },
      { abbr: 'CST-CN', iana: null },
    ],
    ['nothing known', { venue: day('Atlantis', 'Nowhere'), accommodation: null }, { abbr: null, iana: null }],
    ['no show date record', { venue: null }, { abbr: null, iana: null }],
  ])('%s', (_case, input, answer) => {
    expect(resolveDayTimeZone(input, cities)).toEqual(answer);
  });

  it('uses only the built-in tables until the world-cities data has arrived', () => {
    const input = { venue: day('Springfield', 'USA'), travelArrivalTimezone: 'EST' };
    expect(resolveDayTimeZone(input, null)).toEqual({ abbr: 'EST', iana: 'America/New_York' });
    expect(resolveDayTimeZone(input, cities)).toEqual({ abbr: 'PST', iana: 'America/Los_Angeles' });
  });
});
