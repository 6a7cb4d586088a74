// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { countLabel, daysRemaining, tileDateRange, tileGradientForStatus, yearWatermark } from './tourDisplay';

describe('tour tiles and cards', () => {
  it.each([
    ['2025-03-05', '2025-04-20', '5 Mar – 20 Apr 2025'],
    ['2025-12-28', '2026-01-04', '28 Dec – 4 Jan'],
    ['2025-03-05', '', '5 Mar 2025'],
    ['', '2025-04-20', ''],
    [null, null, ''],
  ])('dates %j to %j read %j', (start, end, text) => expect(tileDateRange(start, end)).toBe(text));

  it.each([
    ['2025-03-05', "'25"],
    ['', ''],
  ])('watermark of %j is %j', (start, mark) => expect(yearWatermark(start)).toBe(mark));

  it.each([
    [1, '1 tour'],
    [0, '0 tours'],
    [3, '3 tours'],
  ])('%i → %s', (count, text) => expect(countLabel(count)).toBe(text));

  it('colours an unknown status as planning', () => {
    expect(tileGradientForStatus('archived')).toBe(tileGradientForStatus('planning'));
    expect(tileGradientForStatus(undefined)).toBe(tileGradientForStatus('planning'));
  });

  it.each([
    ['ten days ahead', '2026-06-11', new Date(2026, 5, 1, 0, 0), 10],
    ['ends today', '2026-06-01', new Date(2026, 5, 1, 15, 0), 0],
    ['ended yesterday', '2026-05-31', new Date(2026, 5, 1, 9, 0), null],
    ['no end date', '', new Date(2026, 5, 1), null],
  ])('days remaining when %s', (_name, end, now, days) => expect(daysRemaining(end, now)).toBe(days));
});
