// Dates of access requests as the pages show them. The request time is the record's creation time.
import { formatDateSafe } from '../../foundation/dateUtils';

const asText = (value: unknown) => (typeof value === 'string' ? value : null);

/** "Mar 5, 2027"; empty for a missing or unreadable time. */
export function requestDay(value: unknown): string {
  return formatDateSafe(asText(value), 'MMM d, yyyy', '');
}

/** "Mar 5, 2027 3:04 PM". */
export function requestTime(value: unknown): string {
  return formatDateSafe(asText(value), 'MMM d, yyyy h:mm a', '');
}
