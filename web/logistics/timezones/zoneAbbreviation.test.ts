// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { zoneAbbreviation, zoneForAbbreviation } from './zoneAbbreviation';
import { minutesFromOffsetName, zoneOffsetMinutes } from './zoneOffsets';

describe('zoneAbbreviation', () => {
  it.each([
    ['Australia/Sydney', '2025-01-10', 'AEDT'],
    ['Australia/Sydney', '2025-07-10', 'AEST'],
    ['Australia/Adelaide', '2025-01-10', 'ACDT'],
    ['Australia/Brisbane', '2025-01-10', 'AEST'],
    ['Europe/London', '2025-08-15', 'BST'],
    ['Europe/London', '2025-01-15', 'GMT'],
    ['America/Phoenix', '2025-01-10', 'MST'],
    ['America/Phoenix', '2025-07-10', 'MST'],
    ['Europe/Dublin', '2025-07-01', 'IST'],
    ['Europe/Dublin', '2025-01-01', 'GMT'],
    ['Pacific/Auckland', '2025-01-10', 'NZDT'],
    ['Pacific/Auckland', '2025-07-10', 'NZST'],
    ['America/Halifax', '2025-01-10', 'AST'],
    ['Asia/Shanghai', '2025-07-10', 'CST'],
    ['Asia/Kolkata', '2025-07-10', 'IST'],
  ])('%s on %s is %s', (zone, date, abbreviation) => {
    expect(zoneAbbreviation(zone, date)).toBe(abbreviation);
  });

  // A bare day is read at midday in the zone, so the day a change happens already carries the new name.
  it.each([
    ['America/New_York', '2025-03-08', 'EST'],
    ['America/New_York', '2025-03-09', 'EDT'],
    ['America/New_York', '2025-11-01', 'EDT'],
    ['America/New_York', '2025-11-02', 'EST'],
    ['America/Los_Angeles', '2025-03-09', 'PDT'],
    ['Europe/London', '2025-03-29', 'GMT'],
    ['Europe/London', '2025-03-30', 'BST'],
    ['Europe/London', '2025-10-26', 'GMT'],
    ['Europe/Berlin', '2025-03-30', 'CEST'],
    ['Europe/Berlin', '2025-10-26', 'CET'],
    ['Australia/Sydney', '2025-04-06', 'AEST'],
    ['Australia/Sydney', '2025-10-05', 'AEDT'],
  ])('summer-time change: %s on %s is %s', (zone, date, abbreviation) => {
    expect(zoneAbbreviation(zone, date)).toBe(abbreviation);
  });

  it('reads an instant or a full date text as given', () => {
    expect(zoneAbbreviation('America/New_York', '2025-03-09T06:00:00Z')).toBe('EST'); // 01:00 local, before the change
    expect(zoneAbbreviation('America/New_York', new Date('2025-03-09T08:00:00Z'))).toBe('EDT');
  });

  it('answers the platform short name for zones outside the names table, skipping bare offsets in en-US', () => {
    expect(zoneAbbreviation('America/Regina', '2025-07-10')).toBe('CST');
    expect(zoneAbbreviation('UTC', '2025-07-10')).toBe('UTC');
    expect(zoneAbbreviation('Asia/Kathmandu', '2025-07-10')).toBe('GMT+5:45');
  });

  it.each([
    [null, '2025-07-10'],
    ['', '2025-07-10'],
    ['Mars/Olympus_Mons', '2025-07-10'],
    ['Europe/London', '2025-02-30'],
    ['Europe/London', 'not a date'],
    ['Europe/London', new Date(Number.NaN)],
  ])('%s on %s answers null', (zone, date) => {
    expect(zoneAbbreviation(zone, date)).toBeNull();
  });

  it('answers for now without a date', () => {
    expect(['GMT', 'BST']).toContain(zoneAbbreviation('Europe/London'));
  });
});

describe('zoneForAbbreviation', () => {
  it.each([
    ['CDT', '2025-07-10', 'America/Chicago'],
    ['CST', '2025-01-10', 'America/Chicago'],
    ['est', '2025-01-10', 'America/New_York'],
    ['EDT', '2025-07-10', 'America/New_York'],
    ['BST', '2025-07-10', 'Europe/London'],
    ['IST', '2025-07-10', 'Europe/Dublin'], // Dublin's summer name comes first
    ['IST', '2025-01-10', 'Asia/Kolkata'],
    ['AST', '2025-01-10', 'America/Halifax'],
    ['AEDT', '2025-01-10', 'Australia/Sydney'],
    ['ACDT', '2025-01-10', 'Australia/Adelaide'],
    ['GST', '2025-01-10', 'Asia/Dubai'],
    ['CDT', '2025-01-10', null], // a summer name out of season
    ['BST', '2025-01-10', null],
    ['XYZ', '2025-01-10', null],
    ['', '2025-01-10', null],
  ])('%s on %s → %s', (abbreviation, date, zone) => {
    expect(zoneForAbbreviation(abbreviation, date)).toBe(zone);
  });
});

describe('zone offsets', () => {
  it.each([
    ['GMT', 0],
    ['GMT+05:45', 345],
    ['GMT-03:30', -210],
    ['GMT\u221205:00', -300],
    ['GMT+1', 60],
    ['CET', null],
  ])('long offset name %s is %s minutes', (name, minutes) => {
    expect(minutesFromOffsetName(name)).toBe(minutes);
  });

  it('reads a zone offset from the platform', () => {
    expect(zoneOffsetMinutes('Asia/Kathmandu', new Date('2025-07-10T12:00:00Z'))).toBe(345);
    expect(zoneOffsetMinutes('America/St_Johns', new Date('2025-01-10T12:00:00Z'))).toBe(-210);
  });
});
