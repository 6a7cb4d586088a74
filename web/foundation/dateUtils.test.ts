// @vitest-environment node
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { formatDateSafe, parseLocalDate } from './dateUtils';

// Node re-reads TZ when it changes, so one run covers zones on both sides of Greenwich and the date line.
const ZONES = ['UTC', 'America/Los_Angeles', 'Pacific/Kiritimati', 'Pacific/Pago_Pago', 'Asia/Kolkata'];

describe.each(ZONES)('calendar dates in %s', (zone) => {
  const original = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = zone;
  });
  afterAll(() => {
    process.env.TZ = original;
  });

  it('reads yyyy-MM-dd as that day at local midnight', () => {
    const date = parseLocalDate('2025-03-09')!;
    expect([date.getFullYear(), date.getMonth(), date.getDate(), date.getHours(), date.getMinutes()]).toEqual([2025, 2, 9, 0, 0]);
  });

  it.each([
    ['2025-03-09', undefined, 'Mar 9, 2025'],
    ['2024-12-31', undefined, 'Dec 31, 2024'],
    ['2025-01-01', 'yyyy-MM-dd', '2025-01-01'],
    ['2025-03-09', 'EEEE d MMMM', 'Sunday 9 March'],
  ])('formats %s with %s as %s', (value, pattern, expected) => {
    expect(formatDateSafe(value, pattern)).toBe(expected);
  });

  it('keeps an instant as the same instant', () => {
    const instant = '2025-03-09T12:00:00Z';
    expect(formatDateSafe(instant, "yyyy-MM-dd'T'HH:mm")).toBe(formatDateSafe(new Date(Date.UTC(2025, 2, 9, 12)), "yyyy-MM-dd'T'HH:mm"));
  });
});

describe('empty and broken values', () => {
  it.each([[''], [null], [undefined], ['not a date'], ['2025-13-45T99'], ['2025-02-30'], ['2025-13-01']])('formatDateSafe(%j) gives the fallback', (value) => {
    expect(formatDateSafe(value)).toBe('—');
    expect(formatDateSafe(value, 'yyyy', 'n/a')).toBe('n/a');
  });

  it('parseLocalDate answers nothing for empty, the same object for a date, and never throws on text', () => {
    const date = new Date(2020, 0, 1);
    expect(parseLocalDate('')).toBeUndefined();
    expect(parseLocalDate(null)).toBeUndefined();
    expect(parseLocalDate(date)).toBe(date);
    expect(Number.isNaN(parseLocalDate('garbage')!.getTime())).toBe(true);
    expect(Number.isNaN(parseLocalDate('2025-02-30')!.getTime())).toBe(true);
    expect(parseLocalDate('2024-02-29')!.getDate()).toBe(29);
    expect(parseLocalDate('0099-01-01')!.getFullYear()).toBe(99);
  });

  it('an invalid date object and a formatting failure give the fallback', () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(formatDateSafe(new Date(Number.NaN))).toBe('—');
    expect(formatDateSafe('2025-03-09', 'yyyy-MM-dd jj')).toBe('—');
    expect(log).toHaveBeenCalledWith('Date formatting error:', expect.anything(), '2025-03-09');
    log.mockRestore();
  });
});
