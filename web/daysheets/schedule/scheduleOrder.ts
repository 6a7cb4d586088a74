// Which schedule items a user sees and in what order.
import { dayOffsetRank } from '../../logistics/legs/legOrder';

export interface OrderedItem {
  date_offset?: string | null;
  start_time?: string | null;
}

/** The start of a stored start text: the part before " - ", trimmed. */
export function startTextOf(startTime: string | null | undefined): string {
  return (startTime ?? '').split(' - ')[0].trim();
}

/** Day before, day of, day after; within a day by the start text compared as text ("9:30" after "10:00"). */
export function sortScheduleItems<T extends OrderedItem>(items: readonly T[]): T[] {
  return [...items].sort((a, b) => {
    const byDay = dayOffsetRank(a.date_offset) - dayOffsetRank(b.date_offset);
    if (byDay !== 0) return byDay;
    const left = startTextOf(a.start_time);
    const right = startTextOf(b.start_time);
    return left < right ? -1 : left > right ? 1 : 0;
  });
}

/** "10:00:00" -> "10:00"; other texts unchanged. */
export function withoutSeconds(time: string | null | undefined): string {
  return (time ?? '').replace(/^(\d{1,2}:\d{2}):\d{2}$/, '$1');
}

/** Start and end as the item shows them: "10:00 - 11:00", or the start alone. */
export function itemTimeText(start: string | null | undefined, end: string | null | undefined): string {
  const from = withoutSeconds(start);
  const to = withoutSeconds(end);
  return to ? `${from} - ${to}` : from;
}
