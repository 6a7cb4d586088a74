// Changing a tour's dates on its dashboard: the days to add as "TBC" show days and the days that fall
// outside the new range.
import { addDays, format } from 'date-fns';
import { parseLocalDate } from '../../foundation/dateUtils';

/** Every calendar day from start to end inclusive, as "yyyy-MM-dd"; empty when the range is reversed. */
export function calendarDays(start: string, end: string): string[] {
  const first = parseLocalDate(start);
  const last = parseLocalDate(end);
  if (!first || !last || Number.isNaN(first.getTime()) || Number.isNaN(last.getTime())) return [];
  const days: string[] = [];
  for (let day = first; day <= last; day = addDays(day, 1)) days.push(format(day, 'yyyy-MM-dd'));
  return days;
}

export interface DatedRecord {
  id: string;
  date?: unknown;
}

export interface RangePlan<R extends DatedRecord> {
  newDays: Array<{ date: string; name: string; city: string; country: string; day_type: 'show_day' }>;
  outside: R[];
}

export function planDateRange<R extends DatedRecord>(existing: readonly R[], start: string, end: string, homeCountry: string | null | undefined): RangePlan<R> {
  const days = calendarDays(start, end);
  const taken = new Set(existing.map((record) => String(record.date ?? '')));
  const inside = new Set(days);
  return {
    newDays: days.filter((day) => !taken.has(day)).map((date) => ({ date, name: 'TBC', city: 'TBC', country: homeCountry ?? '', day_type: 'show_day' })),
    outside: existing.filter((record) => typeof record.date === 'string' && record.date !== '' && !inside.has(record.date)),
  };
}

export function outsideRangeMessage(count: number): string {
  return count + ' date(s) fall outside the new range and will be removed. Any schedule, notes, and other data for those dates will be lost. Continue?';
}

/** "1 Jun – 10 Jun 2026" (en-GB day and short month, the year at the end). */
export function dashboardDates(start: string | null | undefined, end: string | null | undefined): string {
  const first = parseLocalDate(start ?? undefined);
  const last = parseLocalDate(end ?? undefined);
  const day = (date: Date) => date.toLocaleDateString('en-GB', { day: 'numeric', month: 'short' });
  if (!first || Number.isNaN(first.getTime())) return '';
  if (!last || Number.isNaN(last.getTime())) return day(first) + ' ' + first.getFullYear();
  return day(first) + ' – ' + last.toLocaleDateString('en-GB', { day: 'numeric', month: 'short', year: 'numeric' });
}
