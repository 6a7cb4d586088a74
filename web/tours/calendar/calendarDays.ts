// Calendar-day arithmetic on the device's local dates: personal events spread over days, all-day events
// stored as local midnights with an exclusive end, the month grid and the months one may browse.
import { addDays, addMonths, format, isValid, parse, parseISO, startOfMonth, startOfWeek } from 'date-fns';

export const dayKey = (date: Date): string => format(date, 'yyyy-MM-dd');

/** "yyyy-MM-dd" as the local midnight of that day; null for anything else. */
export function localDay(text: string | null | undefined): Date | null {
  if (!text || !/^\d{4}-\d{2}-\d{2}$/.test(text)) return null;
  const day = parse(text, 'yyyy-MM-dd', new Date(0));
  return isValid(day) ? day : null;
}

export interface PersonalEventTimes {
  all_day?: boolean | null;
  starts_at?: string | null;
  ends_at?: string | null;
}

/** The local days an event covers: all day up to the day before its exclusive end, else its first day only. */
export function personalEventDays(event: PersonalEventTimes): string[] {
  const start = event.starts_at ? parseISO(event.starts_at) : null;
  if (!start || !isValid(start)) return [];
  const first = new Date(start.getFullYear(), start.getMonth(), start.getDate());
  const days = [dayKey(first)];
  const end = event.ends_at ? parseISO(event.ends_at) : null;
  if (event.all_day !== false && end && isValid(end)) {
    const last = addDays(new Date(end.getFullYear(), end.getMonth(), end.getDate()), -1);
    for (let day = addDays(first, 1), count = 1; day <= last && count <= 365; day = addDays(day, 1), count += 1) days.push(dayKey(day));
  }
  return days;
}

/** An all-day event from the first to the last day: local midnights, the end exclusive. */
export function allDayTimes(firstDay: string, lastDay?: string | null): { starts_at: string; ends_at: string } | null {
  const first = localDay(firstDay);
  if (!first) return null;
  const last = localDay(lastDay) ?? first;
  return { starts_at: first.toISOString(), ends_at: addDays(last < first ? first : last, 1).toISOString() };
}

/** The first and last day an all-day event shows in its form. */
export function allDayFormDays(event: PersonalEventTimes): { first: string; last: string } | null {
  const days = personalEventDays({ ...event, all_day: true });
  return days.length ? { first: days[0], last: days[days.length - 1] } : null;
}

/** Today: the device's local calendar date. */
export const todayKey = (now: Date = new Date()): string => dayKey(now);

/** The 42 days of the grid: from the Monday on or before the first of the month. */
export function monthGridDays(month: Date): Date[] {
  const start = startOfWeek(startOfMonth(month), { weekStartsOn: 1 });
  return Array.from({ length: 42 }, (_, index) => addDays(start, index));
}

/** Months from two back to ten ahead of the current month may be shown. */
export function monthNavigation(shown: Date, now: Date = new Date()): { canGoBack: boolean; canGoForward: boolean } {
  const index = (date: Date) => date.getFullYear() * 12 + date.getMonth();
  const offset = index(shown) - index(now);
  return { canGoBack: offset > -2, canGoForward: offset < 10 };
}

/** The list view's window: the first of the shown month up to (not including) the same day 12 months later. */
export function listWindow(shown: Date): { from: string; until: string } {
  const first = startOfMonth(shown);
  return { from: dayKey(first), until: dayKey(addMonths(first, 12)) };
}

export interface PersonalEventForm {
  title: string;
  allDay: boolean;
  startDay: string;
  endDay: string;
  /** Local "yyyy-MM-ddTHH:mm" of the timed fields. */
  startsAt: string;
  endsAt: string;
  color: string;
  location: string;
  notes: string;
}

export const DEFAULT_EVENT_COLOUR = '#F97316';

const localMoment = (iso: string | null | undefined): string => {
  const moment = iso ? parseISO(iso) : null;
  return moment && isValid(moment) ? format(moment, "yyyy-MM-dd'T'HH:mm") : '';
};

/** The form of a new event (on the given day, else today's local date) or of an existing one. */
export function personalEventForm(
  event: (PersonalEventTimes & { title?: string | null; color?: string | null; location?: string | null; notes?: string | null }) | null,
  defaultDay: string | null | undefined,
  now: Date = new Date(),
): PersonalEventForm {
  if (!event) {
    const day = localDay(defaultDay) ? (defaultDay as string) : todayKey(now);
    return { title: '', allDay: true, startDay: day, endDay: day, startsAt: `${day}T09:00`, endsAt: `${day}T10:00`, color: DEFAULT_EVENT_COLOUR, location: '', notes: '' };
  }
  const days = allDayFormDays(event);
  const startsAt = localMoment(event.starts_at);
  return {
    title: event.title ?? '',
    allDay: event.all_day !== false,
    startDay: days?.first ?? '',
    endDay: days?.last ?? '',
    startsAt,
    endsAt: localMoment(event.ends_at),
    color: event.color || DEFAULT_EVENT_COLOUR,
    location: event.location ?? '',
    notes: event.notes ?? '',
  };
}

/** The record fields of a saved form, or the message that refuses it. */
export function personalEventFields(form: PersonalEventForm): { fields: Record<string, unknown> } | { error: string } {
  const title = form.title.trim();
  if (!title) return { error: 'Title is required' };
  const common = { title, all_day: form.allDay, color: form.color, location: form.location.trim() || null, notes: form.notes.trim() || null };
  if (form.allDay) {
    const times = form.startDay ? allDayTimes(form.startDay, form.endDay || form.startDay) : null;
    if (!times) return { error: 'Start date is required' };
    return { fields: { ...common, ...times } };
  }
  const start = form.startsAt ? new Date(form.startsAt) : null;
  if (!start || !isValid(start)) return { error: 'Start time is required' };
  const end = form.endsAt ? new Date(form.endsAt) : null;
  return { fields: { ...common, starts_at: start.toISOString(), ends_at: end && isValid(end) ? end.toISOString() : null } };
}
