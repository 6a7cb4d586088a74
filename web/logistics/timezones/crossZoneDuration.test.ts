// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { airportPairFromTitle } from './airportPairFromTitle';
import { abbreviationDurationMinutes, airportDurationMinutes, crossZoneDurationMinutes, titleDurationMinutes } from './crossZoneDuration';

describe('crossZoneDurationMinutes', () => {
  it.each<[string | null, string | null, number, number, number | undefined, number | null]>([
    ['10:00', '13:00', 0, -5, undefined, 480], // London to New York
    ['22:00', '06:00', 1, 1, undefined, 480], // overnight, no day offset given
    ['22:00', '06:00', 1, 1, 1, 480], // the same with the day offset
    ['09:15', '18:40', -5, 1, 0, 205], // New York to Paris
    ['23:30', '01:00', 0, 0, 1, 90],
    ['10:00', '10:00', 0, 5.75, 0, 1095], // a negative difference gets one day
    ['10:00', '09:30', 0, 0, -1, 1410], // a negative day offset counts as none
    ['00:00', '00:00', 0, 0, 1, null], // exactly a day
    ['10:00', '11:00', 0, 0, 2, null], // more than a day
    ['10:00', '10:00', 0, 0, 0, null], // nothing
    ['10:00', '05:00', 0, -5, 0, null], // arrives the moment it left
    [null, '13:00', 0, 0, 0, null],
    ['10:00', '', 0, 0, 0, null],
    ['10:xx', '13:00', 0, 0, 0, null],
    ['10', '13:00', 0, 0, 0, null],
    ['10:00', '13:00', Number.NaN, 0, 0, null],
  ])('%s → %s (offsets %d, %d; day %s) is %s', (departure, arrival, depOffset, arrOffset, dayOffset, minutes) => {
    expect(crossZoneDurationMinutes(departure, arrival, depOffset, arrOffset, dayOffset)).toBe(minutes);
  });
});

describe('durations from zone abbreviations and airports', () => {
  it.each<[string, string, string | null, string | null, number, number | null]>([
    ['10:00', '13:00', 'GMT', 'EST', 0, 480],
    ['10:00', '13:00', 'gmt', 'est', 0, 480], // any case
    ['08:00', '21:00', 'CET', 'CST-CN', 0, 360],
    ['08:00', '09:30', 'IST', 'NPT', 0, 75],
    ['10:00', '13:00', 'GMT', 'XYZ', 0, null],
    ['10:00', '13:00', null, 'EST', 0, null],
  ])('%s %s → %s %s', (departure, arrival, from, to, dayOffset, minutes) => {
    expect(abbreviationDurationMinutes(departure, arrival, from, to, dayOffset)).toBe(minutes);
  });

  it.each<[string, string, string, string, number, number | null]>([
    ['10:00', '13:00', 'LHR', 'JFK', 0, 480],
    ['10:00', '13:00', 'lhr', 'jfk', 0, 480],
    ['09:00', '19:00', 'LHR', 'DXB', 0, 360],
    ['23:00', '11:00', 'JFK', 'LHR', 1, 420],
    ['10:00', '13:00', 'LHR', 'XXX', 0, null],
  ])('%s %s → %s %s', (departure, arrival, from, to, dayOffset, minutes) => {
    expect(airportDurationMinutes(departure, arrival, from, to, dayOffset)).toBe(minutes);
  });
});

describe('airport pairs in titles', () => {
  it.each([
    ['Flight: LHR → JFK', { dep: 'LHR', arr: 'JFK' }],
    ['LHR->JFK', { dep: 'LHR', arr: 'JFK' }],
    ['BA117 LHR to JFK', { dep: 'LHR', arr: 'JFK' }],
    ['Flight LHR – JFK', { dep: 'LHR', arr: 'JFK' }],
    ['LHR-CDG then CDG-NRT', { dep: 'LHR', arr: 'CDG' }],
  ])('%s names a pair', (title, pair) => {
    expect(airportPairFromTitle(title)).toEqual(pair);
  });

  it.each([
    ['flight: lhr → jfk'], // lower case
    ['Flight: LHR → ZZZ'], // not a known airport
    ['XLHR → JFK'], // not a whole word
    ['LHRtoJFK'],
    ['Bus to the venue'],
    [''],
  ])('%s names none', (title) => {
    expect(airportPairFromTitle(title)).toBeNull();
  });

  it('takes the duration from the pair in the title', () => {
    expect(titleDurationMinutes('Flight: LHR → JFK', '10:00', '13:00')).toBe(480);
    expect(titleDurationMinutes('Flight: lhr → jfk', '10:00', '13:00')).toBeNull();
    expect(titleDurationMinutes('Flight: SYD → LAX', '10:00', '06:00', 0)).toBe(840);
  });
});
