// The origin and destination fill buttons: the day's venue, the day's hotel and last night's hotel, each a
// name and an address (a fill without an address is disabled).
import { addDays, format, isValid } from 'date-fns';
import { parseLocalDate } from '../../foundation/dateUtils';
import type { ShowDateRecord, StayRecord } from '../../store/entityMap';
import { coversNight } from '../stays/staysForDay';

export interface PlaceFill {
  name: string;
  address: string;
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

/** The venue: the first (visible) venue detail's address, named after the show date, else the detail. */
export function venueFill(venueDetails: readonly Record<string, unknown>[], showDate: Pick<ShowDateRecord, 'name'> | null | undefined): PlaceFill {
  const detail = venueDetails[0];
  return { name: text(showDate?.name) || text(detail?.name) || 'Venue', address: text(detail?.address) };
}

function stayFill(stay: StayRecord | undefined): PlaceFill | null {
  return stay ? { name: text(stay.property_name) || 'Hotel', address: text(stay.address) } : null;
}

const hasAddress = (stay: StayRecord) => text(stay.address) !== '';

/**
 * The hotel of a show date: its own first stay with an address, else the first stay covering the night, else
 * the tour's first stay with an address.
 */
export function hotelFill(stays: readonly StayRecord[], showDateId: string, date: string | null | undefined): PlaceFill | null {
  const own = stays.find((stay) => stay.venue_id === showDateId && hasAddress(stay));
  const covering = date ? stays.find((stay) => coversNight(stay, date)) : undefined;
  return stayFill(own ?? covering ?? stays.find(hasAddress));
}

/** The stay covering the night before the show date. */
export function lastHotelFill(stays: readonly StayRecord[], date: string | null | undefined): PlaceFill | null {
  const day = date ? parseLocalDate(date) : undefined;
  if (!day || !isValid(day)) return null;
  const previous = format(addDays(day, -1), 'yyyy-MM-dd');
  return stayFill(stays.find((stay) => coversNight(stay, previous)));
}
