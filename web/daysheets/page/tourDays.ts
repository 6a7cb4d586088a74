// The day-sheet page's days: the view of each show date, which day a visit opens on, new days, and the
// texts of deleting and re-dating a day.
import { differenceInCalendarDays, format } from 'date-fns';
import { localDay } from '../../tours/calendar/calendarDays';

export interface Day {
  id: string;
  tour_id: string;
  date: string;
  name: string;
  city: string;
  country: string;
  day_type: string;
}

type Row = Record<string, unknown>;
const text = (value: unknown) => (typeof value === 'string' ? value : '');

export function dayOf(record: Row): Day {
  return {
    id: String(record.id),
    tour_id: text(record.tour_id),
    date: text(record.date),
    name: text(record.name) || text(record.venue_name) || 'TBC',
    city: text(record.city) || text(record.venue_city) || 'TBC',
    country: text(record.country) || text(record.venue_country),
    day_type: text(record.day_type) || 'show_day',
  };
}

export function daysOf(records: readonly Row[]): Day[] {
  return records.map(dayOf).sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
}

/** The tour id under any of the names links use. */
export function tourIdFrom(params: URLSearchParams): string | null {
  for (const name of ['tourId', 'tourid', 'tour_id', 'id', 'tour']) {
    const value = params.get(name);
    if (value) return value;
  }
  return null;
}

/** Today's day, else the first later one, else the last. */
export function defaultDay(days: readonly Day[], today: string): Day | null {
  return days.find((day) => day.date === today) ?? days.find((day) => day.date > today) ?? days[days.length - 1] ?? null;
}

/**
 * The day to choose now: a query date not applied before that names a day, else (while none is chosen) the
 * default day; null keeps the current choice. `applied` remembers query texts already used.
 */
export function dayToChoose(days: readonly Day[], query: string, chosenId: string | null, applied: Set<string>, today: string): Day | null {
  const params = new URLSearchParams(query);
  const date = params.get('date');
  if (date && !applied.has(query)) {
    const match = days.find((day) => day.date === date);
    if (match) {
      applied.add(query);
      return match;
    }
  }
  if (chosenId && days.some((day) => day.id === chosenId)) return null;
  return defaultDay(days, today);
}

export function newDayRecords(tourId: string, dates: readonly string[], homeCountry: string | null | undefined): Row[] {
  return dates.map((date) => ({ id: crypto.randomUUID(), tour_id: tourId, date, name: 'TBC', city: 'TBC', country: homeCountry ?? '', day_type: 'show_day' }));
}

export function deleteDayMessage(caption: string, date: string): string {
  const day = localDay(date);
  return `Delete "${caption}" on ${day ? format(day, 'd MMM') : 'TBC'}? This will also remove all schedule items, notes, contacts, and other data for this date.`;
}

export interface StayDates {
  id: string;
  check_in_date?: string | null;
  check_out_date?: string | null;
}

export interface LegDate {
  id: string;
  date?: string | null;
}

export interface RedatePlan {
  shift: number;
  stays: StayDates[];
  legs: LegDate[];
  /** The tick box's text, or null when nothing moves with the day. */
  label: string | null;
}

const shiftDay = (day: string, by: number) => {
  const parsed = localDay(day);
  return parsed ? format(new Date(parsed.getFullYear(), parsed.getMonth(), parsed.getDate() + by), 'yyyy-MM-dd') : day;
};

/** What moves with a day re-dated from `current` to `next`: stays starting or ending then, and the day's legs of that date. */
export function redatePlan(current: string, next: string, stays: readonly StayDates[], legs: readonly LegDate[]): RedatePlan {
  const from = localDay(current);
  const to = localDay(next);
  const shift = from && to ? differenceInCalendarDays(to, from) : 0;
  const movedStays = stays.filter((stay) => stay.check_in_date === current || stay.check_out_date === current);
  const movedLegs = legs.filter((leg) => leg.date === current);
  if (!current || current === next || (!movedStays.length && !movedLegs.length)) return { shift, stays: movedStays, legs: movedLegs, label: null };
  const parts = [
    movedStays.length ? `${movedStays.length} hotel ${movedStays.length === 1 ? 'night' : 'nights'}` : '',
    movedLegs.length ? `${movedLegs.length} travel ${movedLegs.length === 1 ? 'item' : 'items'}` : '',
  ].filter(Boolean);
  const amount = `${shift > 0 ? '+' : ''}${shift} ${Math.abs(shift) === 1 ? 'day' : 'days'}`;
  return { shift, stays: movedStays, legs: movedLegs, label: `Also shift ${parts.join(' and ')} by ${amount}` };
}

/** A stay moved as a whole by the shift. */
export function shiftedStay(stay: StayDates, shift: number): { check_in_date: string | null; check_out_date: string | null } {
  return {
    check_in_date: stay.check_in_date ? shiftDay(stay.check_in_date, shift) : null,
    check_out_date: stay.check_out_date ? shiftDay(stay.check_out_date, shift) : null,
  };
}
