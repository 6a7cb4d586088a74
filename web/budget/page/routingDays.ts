// The routing strip: one row per calendar day of the tour, with the show date and income of that day.
import { getDayTypeLabel } from '../../daysheets/dayTypes';

export interface RoutingShowDate {
  id: string;
  date?: string | null;
  day_type?: string | null;
}

export interface RoutingIncome {
  date?: string | null;
  description?: string | null;
  location?: string | null;
  country?: string | null;
}

export interface RoutingDay {
  number: number;
  date: string;
  showDate: RoutingShowDate | null;
  title: string;
  place: string;
}

const day = (value: string | null | undefined) => (value ?? '').slice(0, 10);

/** Every date from start to end inclusive ("yyyy-MM-dd"), the start alone without an end. */
export function tourDays(start: string | null | undefined, end: string | null | undefined): string[] {
  const first = day(start);
  if (!first) return [];
  const last = day(end) || first;
  const days: string[] = [];
  const cursor = new Date(`${first}T00:00:00Z`);
  const stop = new Date(`${last}T00:00:00Z`);
  if (Number.isNaN(cursor.getTime()) || Number.isNaN(stop.getTime())) return [];
  while (cursor <= stop && days.length < 1000) {
    days.push(cursor.toISOString().slice(0, 10));
    cursor.setUTCDate(cursor.getUTCDate() + 1);
  }
  return days;
}

export function routingDays(
  tour: { start_date?: string | null; end_date?: string | null },
  showDates: readonly RoutingShowDate[],
  incomes: readonly RoutingIncome[],
): RoutingDay[] {
  return tourDays(tour.start_date, tour.end_date).map((date, index) => {
    const showDate = showDates.find((d) => day(d.date) === date) ?? null;
    const income = incomes.find((i) => day(i.date) === date);
    const typed = showDate?.day_type ? showDate.day_type : null;
    const title = income?.description || (typed ? getDayTypeLabel(typed) : 'TBC');
    const incomePlace = income ? [income.location, income.country].filter(Boolean).join(', ') : '';
    const place = incomePlace || (typed && typed !== 'show_day' ? '' : 'Location TBC');
    return { number: index + 1, date, showDate, title, place };
  });
}

/** Counts per day type over the days ("Unassigned" for days without a typed show date). */
export function dayTypeCounts(days: readonly RoutingDay[]): Map<string, number> {
  const counts = new Map<string, number>();
  for (const d of days) {
    const type = d.showDate?.day_type || 'Unassigned';
    counts.set(type, (counts.get(type) ?? 0) + 1);
  }
  return counts;
}
