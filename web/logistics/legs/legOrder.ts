// The order of a day's legs: by the day of departure, then by departure time read as text (a leg without a
// time first).
import type { TravelLegRecord } from '../../store/entityMap';

export type DayOffset = 'day_before' | 'day_of' | 'day_after';

export const DAY_OFFSETS: readonly DayOffset[] = ['day_before', 'day_of', 'day_after'];

export const DAY_OFFSET_LABELS: Readonly<Record<DayOffset, string>> = {
  day_before: 'Day Before',
  day_of: 'Day Of',
  day_after: 'Day After',
};

/** A stored offset as one of the three; a missing or unknown one counts as the show day. */
export function dayOffsetOf(value: unknown): DayOffset {
  return DAY_OFFSETS.includes(value as DayOffset) ? (value as DayOffset) : 'day_of';
}

export function dayOffsetRank(value: unknown): number {
  return DAY_OFFSETS.indexOf(dayOffsetOf(value));
}

type Orderable = Pick<TravelLegRecord, 'departure_date_offset' | 'departure_time'>;

export function compareLegs(a: Orderable, b: Orderable): number {
  const byDay = dayOffsetRank(a.departure_date_offset) - dayOffsetRank(b.departure_date_offset);
  if (byDay !== 0) return byDay;
  const x = a.departure_time ?? '';
  const y = b.departure_time ?? '';
  return x < y ? -1 : x > y ? 1 : 0;
}

export function sortLegs<L extends Orderable>(legs: readonly L[]): L[] {
  return [...legs].sort(compareLegs);
}
