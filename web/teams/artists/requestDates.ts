// Dates of access requests as the pages show them. The request time is the record's creation time.
import { format } from 'date-fns';

function asDate(value: unknown): Date | null {
  if (typeof value !== 'string' || !value) return null;
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? null : date;
}

/** "Mar 5, 2027"; empty for a missing or unreadable time. */
export function requestDay(value: unknown): string {
  const date = asDate(value);
  return date ? format(date, 'MMM d, yyyy') : '';
}

/** "Mar 5, 2027 3:04 PM". */
export function requestTime(value: unknown): string {
  const date = asDate(value);
  return date ? format(date, 'MMM d, yyyy h:mm a') : '';
}
