// Which stays a day of the day sheet shows. A stay belongs to the show date it was entered on and also shows
// on every night it covers (check-in up to the day before check-out); a date listed in its excluded dates hides
// it on that day. The day-sheet page, its hotels section, the day map, the zone of the day and the exports all
// ask this one rule.
import { isValid } from 'date-fns';
import { parseLocalDate } from '../../foundation/dateUtils';
import type { StayRecord } from '../../store/entityMap';

export type StayOfDay = StayRecord & { isInherited: boolean };

type StayDates = Pick<StayRecord, 'venue_id' | 'check_in_date' | 'check_out_date' | 'excluded_dates'>;

/** The dates a stay is hidden on: its comma-separated excluded dates, trimmed, empty parts dropped. */
export function excludedDatesOf(stay: Pick<StayRecord, 'excluded_dates'>): string[] {
  return String(stay.excluded_dates ?? '')
    .split(',')
    .map((part) => part.trim())
    .filter((part) => part !== '');
}

function localMidnight(value: unknown): number | undefined {
  if (typeof value !== 'string' || value === '') return undefined;
  const date = parseLocalDate(value);
  return date && isValid(date) ? date.getTime() : undefined;
}

/** Whether the stay covers the night of the date: check-in ≤ date < check-out, each read as a local midnight. */
export function coversNight(stay: StayDates, date: string): boolean {
  const day = localMidnight(date);
  const checkIn = localMidnight(stay.check_in_date);
  const checkOut = localMidnight(stay.check_out_date);
  if (day === undefined || checkIn === undefined || checkOut === undefined) return false;
  return checkIn <= day && day < checkOut;
}

function belongsToDay(stay: StayDates, showDateId: string, date: string): boolean {
  return stay.venue_id === showDateId || coversNight(stay, date);
}

/** The stays the day shows; those entered on another show date are flagged `isInherited`. */
export function staysForDay(stays: readonly StayRecord[], showDateId: string, date: string | null | undefined): StayOfDay[] {
  if (!date) return stays.filter((stay) => stay.venue_id === showDateId).map((stay) => ({ ...stay, isInherited: false }));
  return stays
    .filter((stay) => !excludedDatesOf(stay).includes(date) && belongsToDay(stay, showDateId, date))
    .map((stay) => ({ ...stay, isInherited: stay.venue_id !== showDateId }));
}

/** The stays that would show on the date but are hidden there by their excluded dates. */
export function hiddenStaysForDay(stays: readonly StayRecord[], showDateId: string, date: string | null | undefined): StayRecord[] {
  if (!date) return [];
  return stays.filter((stay) => excludedDatesOf(stay).includes(date) && belongsToDay(stay, showDateId, date));
}
