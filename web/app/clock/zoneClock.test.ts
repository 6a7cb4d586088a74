// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { clockRows, untilNextMinute, zoneAbbreviation, zoneTime } from './zoneClock';

// 14 June 2025, 09:05:30 UTC: summer time in London and Berlin.
const NOW = new Date(Date.UTC(2025, 5, 14, 9, 5, 30));

describe('zone clock', () => {
  it.each([
    ['Europe/London', '10:05'],
    ['America/New_York', '05:05'],
    ['Asia/Kolkata', '14:35'],
    ['Not/AZone', ''],
    [null, ''],
  ])('%s reads %j', (zone, time) => {
    expect(zoneTime(zone, NOW)).toBe(time);
  });

  it('names the zone in its short en-GB form', () => {
    expect(zoneAbbreviation('Europe/London', NOW)).toBe('BST');
    expect(zoneAbbreviation('Europe/London', new Date(Date.UTC(2025, 0, 14)))).toBe('GMT');
    expect(zoneAbbreviation('Not/AZone', NOW)).toBe('');
  });

  it.each([
    ['both zones', { localIana: 'America/New_York', localAbbr: 'EDT', homeIana: 'Europe/London' }, [['Local', '05:05', 'EDT'], ['Home', '10:05', 'BST']]],
    ['no local zone: only the home row', { homeIana: 'Europe/London' }, [['Home', '10:05', 'BST']]],
    ['an invalid home zone: only the local row', { localIana: 'Europe/London', homeIana: 'Nowhere/Land' }, [['Local', '10:05', '']]],
    ['no home zone: the device zone', { localIana: null }, [['Home', '14:35', 'GMT+5:30']]],
  ])('%s', (_name, zones, rows) => {
    expect(clockRows(zones, NOW, 'Asia/Kolkata').map((row) => [row.label, row.time, row.abbreviation])).toEqual(rows);
  });

  it('falls back to UTC when neither a home nor a device zone is known', () => {
    expect(clockRows({}, NOW, undefined)).toEqual([{ label: 'Home', time: '09:05', abbreviation: 'UTC' }]);
  });

  it('redraws at the next minute boundary', () => {
    expect(untilNextMinute(NOW)).toBe(30_000);
    expect(untilNextMinute(new Date(Date.UTC(2025, 5, 14, 9, 6, 0)))).toBe(60_000);
  });
});
