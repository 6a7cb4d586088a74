// "Copy to Other Dates": one new stay per chosen show date. The copy checks in on the chosen date and keeps
// the number of nights, so it covers the nights after that date and never the original stay's.
import { addDays, differenceInCalendarDays, format, isValid } from 'date-fns';
import { parseLocalDate } from '../../foundation/dateUtils';
import type { ShowDateRecord, StayRecord } from '../../store/entityMap';

const COPIED_FIELDS = [
  'property_name',
  'address',
  'city',
  'country',
  'phone',
  'website',
  'booking_reference',
  'notes',
  'number_of_rooms',
  'visibility_mode',
  'visible_user_ids',
] as const;

function dateOf(value: unknown): Date | null {
  const date = typeof value === 'string' && value ? parseLocalDate(value) : undefined;
  return date && isValid(date) ? date : null;
}

/** The new stay entered on `target`; without a check-in or a target date the dates stay as they were. */
export function copiedStay(stay: StayRecord, target: Pick<ShowDateRecord, 'id' | 'date' | 'tour_id'>): Partial<StayRecord> {
  const copy: Partial<StayRecord> = { tour_id: stay.tour_id ?? target.tour_id, venue_id: target.id };
  for (const field of COPIED_FIELDS) copy[field] = stay[field] as never;
  const checkIn = dateOf(stay.check_in_date);
  const checkOut = dateOf(stay.check_out_date);
  const day = dateOf(target.date);
  copy.check_in_date = stay.check_in_date ?? null;
  copy.check_out_date = stay.check_out_date ?? null;
  if (checkIn && day) {
    copy.check_in_date = format(day, 'yyyy-MM-dd');
    if (checkOut) copy.check_out_date = format(addDays(day, differenceInCalendarDays(checkOut, checkIn)), 'yyyy-MM-dd');
  }
  return copy;
}
