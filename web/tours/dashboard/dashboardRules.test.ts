// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { allowedTiles, singleTileTarget, storedDensity, tileAddress, MODULE_TILES } from './dashboardTiles';
import { calendarDays, dashboardDates, outsideRangeMessage, planDateRange } from './dateRange';

const byKey = (key: string) => MODULE_TILES.find((tile) => tile.key === key)!;

describe('dashboard tiles', () => {
  it('keeps the allowed modules in tile order', () => {
    const answers = { merch: { allowed: true }, budgeting: { allowed: true }, riders: { allowed: 'yes' }, tourvane: { allowed: false } };
    expect(allowedTiles(answers).map((tile) => tile.name)).toEqual(['Budgeting', 'Merch']);
  });

  it.each([
    ['one tile, not staying', ['tourvane'], false, 'tourvane'],
    ['one tile, staying', ['tourvane'], true, null],
    ['the merch tile alone, not staying', ['merch'], false, 'merch'],
    ['two tiles', ['tourvane', 'budgeting'], false, null],
    ['no tile', [], false, null],
  ])('%s → %s', (_case, keys, stay, expected) => {
    const target = singleTileTarget(keys.map(byKey), stay);
    expect(target?.key ?? null).toBe(expected);
  });

  it.each([
    ['budgeting', '/tour-budget?tourId=t%201'],
    ['riders', '/rider-detail?artistName=The%20Owls%20%26%20Co&tourId=t%201'],
    ['tourvane', '/tourvane-tour?id=t%201'],
  ])('%s opens %s', (key, address) => {
    expect(tileAddress(byKey(key), { id: 't 1', artist_name: 'The Owls & Co' })).toBe(address);
  });

  it.each([
    ['comfort', 'comfort'],
    ['compact', 'compact'],
    [null, 'compact'],
    ['huge', 'compact'],
  ])('stored density %s reads as %s', (stored, expected) => {
    expect(storedDensity({ getItem: () => stored })).toBe(expected);
  });
});

describe('changing the date range', () => {
  const days = (dates: string[]) => dates.map((date, i) => ({ id: 'd' + i, date }));

  it('narrowing 1–10 June to 3–8 June removes four days and adds none', () => {
    const plan = planDateRange(days(calendarDays('2026-06-01', '2026-06-10')), '2026-06-03', '2026-06-08', 'GB');
    expect(plan.newDays).toEqual([]);
    expect(plan.outside.map((record) => record.date)).toEqual(['2026-06-01', '2026-06-02', '2026-06-09', '2026-06-10']);
    expect(outsideRangeMessage(plan.outside.length)).toBe(
      '4 date(s) fall outside the new range and will be removed. Any schedule, notes, and other data for those dates will be lost. Continue?',
    );
  });

  it('widening adds TBC show days only where no record exists, with the home country', () => {
    const plan = planDateRange(days(['2026-06-02']), '2026-06-01', '2026-06-03', null);
    expect(plan.newDays).toEqual([
      { date: '2026-06-01', name: 'TBC', city: 'TBC', country: '', day_type: 'show_day' },
      { date: '2026-06-03', name: 'TBC', city: 'TBC', country: '', day_type: 'show_day' },
    ]);
    expect(plan.outside).toEqual([]);
  });

  it.each([
    ['2026-02-27', '2026-03-01', 3],
    ['2028-02-28', '2028-03-01', 3],
    ['2026-03-28', '2026-03-30', 3],
    ['2026-06-05', '2026-06-01', 0],
    ['', '2026-06-01', 0],
  ])('%s to %s has %i days', (start, end, count) => {
    expect(calendarDays(start, end)).toHaveLength(count);
  });

  it('shows the dates as day and short month, the year at the end', () => {
    expect(dashboardDates('2026-06-01', '2026-06-10')).toBe('1 Jun – 10 Jun 2026');
  });
});
