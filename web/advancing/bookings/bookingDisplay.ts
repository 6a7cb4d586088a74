// How a booking is named, timed and grouped on the Bookings tab (the exports group the same way).
import { parseLocalDate } from '../../foundation/dateUtils';
import { bookingDates, isTravelBooking, transportLabel, type AdvanceBooking } from './bookingRecord';

export type BookingFilter = 'all' | 'travel' | 'accommodation';

export const BOOKING_FILTERS: readonly { key: BookingFilter; label: string }[] = [
  { key: 'all', label: 'All' },
  { key: 'travel', label: 'Travel' },
  { key: 'accommodation', label: 'Accommodation' },
];

export function filterBookings(bookings: readonly AdvanceBooking[], filter: BookingFilter): AdvanceBooking[] {
  if (filter === 'all') return [...bookings];
  return bookings.filter((booking) => isTravelBooking(booking) === (filter === 'travel'));
}

const HOURS_MINUTES = /^\d{2}:\d{2}$/;

/** "HH:mm" as it is; a date-time as its 24-hour hours and minutes; anything unreadable unchanged. */
export function formatBookingTime(value: string | null | undefined): string {
  if (!value) return '';
  if (HOURS_MINUTES.test(value)) return value;
  const instant = new Date(value);
  if (Number.isNaN(instant.getTime())) return value;
  return instant.toLocaleTimeString('en-GB', { hour: '2-digit', minute: '2-digit', hour12: false });
}

/** The card's title: airline and number, the hotel, or the transport kind and its provider. */
export function bookingTitle(booking: AdvanceBooking): string {
  if (booking.booking_type === 'hotel') return booking.property_name || 'Hotel';
  if (booking.booking_type === 'transport') {
    const kind = transportLabel(booking.transport_type) || 'Transport';
    return booking.transport_provider ? kind + ' — ' + booking.transport_provider : kind;
  }
  return ((booking.airline_name || 'Flight') + ' ' + (booking.flight_number ?? '')).trim();
}

/** What orders bookings within one date: departure, else pickup, else check-in, compared as text. */
const orderKey = (booking: AdvanceBooking): string => booking.departure_time || booking.pickup_time || booking.check_in_date || '';

export interface BookingGroup {
  /** The "yyyy-MM-dd" date, or null for the bookings without a date. */
  date: string | null;
  bookings: AdvanceBooking[];
}

/** One group per date a booking is filed under (a booking with two dates in both), undated bookings last. */
export function groupBookingsByDate(bookings: readonly AdvanceBooking[]): BookingGroup[] {
  const byDate = new Map<string, AdvanceBooking[]>();
  const undated: AdvanceBooking[] = [];
  for (const booking of bookings) {
    const dates = bookingDates(booking);
    if (dates.length === 0) undated.push(booking);
    for (const date of new Set(dates)) byDate.set(date, [...(byDate.get(date) ?? []), booking]);
  }
  const sorted = (list: AdvanceBooking[]) => [...list].sort((a, b) => orderKey(a).localeCompare(orderKey(b)));
  const groups: BookingGroup[] = [...byDate.keys()].sort().map((date) => ({ date, bookings: sorted(byDate.get(date) ?? []) }));
  if (undated.length > 0) groups.push({ date: null, bookings: sorted(undated) });
  return groups;
}

const dateText = (date: string | null | undefined, options: Intl.DateTimeFormatOptions): string =>
  parseLocalDate(date ?? undefined)?.toLocaleDateString('en-GB', options) ?? date ?? '';

/** "Sunday 5 July 2026": a group's heading. */
export const fullDate = (date: string | null | undefined) => dateText(date, { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' });
/** "5 July 2026": the export's date rows and toggles. */
export const dayMonthYear = (date: string | null | undefined) => dateText(date, { day: 'numeric', month: 'long', year: 'numeric' });
/** "5 Jul": the form's date buttons. */
export const dayShortMonth = (date: string | null | undefined) => dateText(date, { day: 'numeric', month: 'short' });
/** "Sun 5 Jul": the copy dialog's dates. */
export const weekdayDayMonth = (date: string | null | undefined) => dateText(date, { weekday: 'short', day: 'numeric', month: 'short' });

/** The card's detail line. */
export function bookingDetails(booking: AdvanceBooking): string {
  if (booking.booking_type === 'hotel') {
    const rooms = booking.number_of_rooms ?? 1;
    const stay = [booking.check_in_date, booking.check_out_date].filter(Boolean).join(' → ');
    return [booking.hotel_address, [stay, rooms + ' room' + (rooms === 1 ? '' : 's')].filter(Boolean).join(' • ')].filter(Boolean).join(' · ');
  }
  if (booking.booking_type === 'transport') {
    const route = [booking.pickup_location, booking.dropoff_location].filter(Boolean).join(' → ');
    return [route, formatBookingTime(booking.pickup_time)].filter(Boolean).join(' • ');
  }
  const end = (time: string | null | undefined, airport: string | null | undefined) => [formatBookingTime(time), airport].filter(Boolean).join(' ');
  return [end(booking.departure_time, booking.departure_airport), end(booking.arrival_time, booking.arrival_airport)].filter(Boolean).join(' → ');
}
