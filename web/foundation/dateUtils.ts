// Calendar dates ("yyyy-MM-dd") are local days, never instants: turning them into instants through UTC
// shifts them by a day west of Greenwich. Every page that shows or compares them goes through here.
import { format, parseISO } from 'date-fns';

const CALENDAR_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;

export type DateInput = Date | string | number | null | undefined;

/**
 * Local midnight of a calendar day. A day that does not exist ("2025-02-30") is an invalid date rather
 * than silently rolling over into the next month; years below 100 stay as written.
 */
function localCalendarDay(year: number, month: number, day: number): Date {
  const date = new Date(2000, 0, 1);
  date.setFullYear(year, month - 1, day);
  if (date.getFullYear() !== year || date.getMonth() !== month - 1 || date.getDate() !== day) return new Date(Number.NaN);
  return date;
}

/** A date object for the value, or undefined when it is empty. Text that is no date gives an invalid date. */
export function parseLocalDate(value: DateInput): Date | undefined {
  if (value === null || value === undefined || value === '') return undefined;
  if (value instanceof Date) return value;
  if (typeof value === 'string') {
    const day = CALENDAR_DATE.exec(value);
    if (day) return localCalendarDay(Number(day[1]), Number(day[2]), Number(day[3]));
  }
  return new Date(value);
}

/** The value formatted with a date-fns pattern, or the fallback when it is empty or no date. Never throws. */
export function formatDateSafe(value: DateInput, pattern = 'MMM d, yyyy', fallback = '—'): string {
  if (value === null || value === undefined || value === '') return fallback;
  try {
    const date =
      value instanceof Date
        ? value
        : typeof value === 'string' && CALENDAR_DATE.test(value)
          ? parseLocalDate(value)!
          : parseISO(String(value));
    if (Number.isNaN(date.getTime())) return fallback;
    return format(date, pattern);
  } catch (error) {
    console.error('Date formatting error:', error, value);
    return fallback;
  }
}
