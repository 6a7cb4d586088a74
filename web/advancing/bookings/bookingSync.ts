// Copying a booking into the day sheet: a hotel becomes (or updates) the stay of its first chosen date; a
// flight or transport becomes a travel leg with its schedule item on every chosen date. Only the chosen
// dates that are dates of the tour are written, and the outcome counts them: a copy that wrote nothing fails
// instead of marking the booking synced.
import { linkLegScheduleItem, type LinkPorts } from '../../logistics/legs/linkLegScheduleItem';
import { travelModeLabel } from '../../logistics/travelModes';
import { formatBookingTime } from './bookingDisplay';
import { isTemporaryBookingId, type AdvanceBooking, type BookingTourDate } from './bookingRecord';

type Row = Record<string, unknown>;

interface Writable {
  get(id: string): Promise<Row | null>;
  create(record: Row): Promise<Row>;
  update(id: string, changes: Row): Promise<unknown>;
}

export interface SyncPorts {
  stays: Writable;
  legs: Writable;
  scheduleItems: LinkPorts['scheduleItems'];
  bookings: { update(id: string, changes: Row): Promise<unknown> };
  now(): Date;
}

export const NO_TOUR_DATE_CHOSEN = 'None of the chosen dates is a date of this tour';

/** The travel type a booking's legs get: "flight", else the transport kind, else "other". */
export function legTravelType(booking: AdvanceBooking): string {
  if (booking.booking_type === 'flight') return 'flight';
  return booking.transport_type || 'other';
}

// Hire cars and transfers exist only in advancing; every other mode is named as the day sheet names it.
const BOOKING_MODE_LABELS: Readonly<Record<string, string>> = { car_hire: 'Car Hire', transfer: 'Transfer' };

/** The schedule item's title: the mode's label and the route. */
export function bookingLegTitle(leg: { travel_type?: string | null; origin_name?: string | null; destination_name?: string | null }): string {
  const type = leg.travel_type ?? '';
  const label = Object.hasOwn(BOOKING_MODE_LABELS, type) ? BOOKING_MODE_LABELS[type] : travelModeLabel(type);
  return label + ': ' + (leg.origin_name || 'Origin') + ' → ' + (leg.destination_name || 'Destination');
}

const timeOrNull = (value: string | null | undefined): string | null => formatBookingTime(value) || null;

/** The travel leg a booking writes on one show date. */
export function legFromBooking(booking: AdvanceBooking, day: BookingTourDate): Row {
  return {
    tour_id: booking.tour_id,
    venue_id: day.id,
    date: day.date ?? null,
    travel_type: legTravelType(booking),
    flight_number: booking.flight_number ?? null,
    booking_reference: booking.booking_reference ?? null,
    airline_name: booking.airline_name || null,
    origin_name: booking.departure_airport || booking.pickup_location || '',
    origin_address: '',
    destination_name: booking.arrival_airport || booking.dropoff_location || '',
    destination_address: '',
    departure_time: timeOrNull(booking.departure_time || booking.pickup_time),
    arrival_time: timeOrNull(booking.arrival_time || booking.dropoff_time),
    departure_date_offset: 'day_of',
    arrival_date_offset: 'day_of',
    departure_timezone: booking.departure_timezone || 'GMT',
    arrival_timezone: booking.arrival_timezone || 'GMT',
    estimated_duration_minutes: null,
    timezone_difference: null,
    manual_duration_override: false,
    details: booking.notes ?? '',
    visibility_mode: 'everyone',
    visible_user_ids: [],
    uploaded_by: null,
  };
}

/** The stay a hotel booking writes on its show date. */
export function stayFromBooking(booking: AdvanceBooking, day: BookingTourDate): Row {
  return {
    tour_id: booking.tour_id,
    venue_id: day.id,
    property_name: booking.property_name ?? '',
    address: booking.hotel_address ?? '',
    phone: booking.hotel_phone ?? '',
    website: booking.hotel_website ?? '',
    booking_reference: booking.booking_reference ?? '',
    check_in_date: booking.check_in_date || day.date || null,
    check_out_date: booking.check_out_date || null,
    number_of_rooms: booking.number_of_rooms ?? 1,
    notes: booking.notes ?? '',
    visibility_mode: 'everyone',
    visible_user_ids: [],
  };
}

/** The show date of each chosen "yyyy-MM-dd" value; values that are no date of the tour are left out. */
export function chosenTourDates(chosen: readonly string[], dates: readonly BookingTourDate[]): BookingTourDate[] {
  const found: BookingTourDate[] = [];
  for (const value of chosen) {
    const day = dates.find((d) => d.date === value);
    if (day && !found.includes(day)) found.push(day);
  }
  return found;
}

/** A linked record that still exists (a stay or leg deleted in the day sheet counts as none). */
async function stillThere(table: Writable, id: string | null | undefined): Promise<string | null> {
  if (!id) return null;
  return (await table.get(id)) ? id : null;
}

async function writeStay(booking: AdvanceBooking, day: BookingTourDate, ports: SyncPorts): Promise<Row> {
  const stay = stayFromBooking(booking, day);
  const linked = await stillThere(ports.stays, booking.linked_accommodation_id);
  if (linked) {
    await ports.stays.update(linked, stay);
    return {};
  }
  const created = await ports.stays.create(stay);
  return isTemporaryBookingId(booking.id) ? {} : { linked_accommodation_id: String(created.id) };
}

async function writeLegs(booking: AdvanceBooking, days: BookingTourDate[], ports: SyncPorts): Promise<Row> {
  const linkPorts: LinkPorts = { scheduleItems: ports.scheduleItems, legs: ports.legs };
  const linked = days.length === 1 ? await stillThere(ports.legs, booking.linked_travel_info_id) : null;
  if (linked) {
    const leg = legFromBooking(booking, days[0]);
    await ports.legs.update(linked, leg);
    const stored = (await ports.legs.get(linked)) ?? {};
    await linkLegScheduleItem({ ...leg, linked_schedule_item_id: (stored.linked_schedule_item_id as string | null) ?? null }, linked, linkPorts, bookingLegTitle);
    return {};
  }
  let first: string | null = null;
  for (const day of days) {
    const leg = legFromBooking(booking, day);
    const created = await ports.legs.create(leg);
    const legId = String(created.id);
    await linkLegScheduleItem(leg, legId, linkPorts, bookingLegTitle);
    first ??= legId;
  }
  return first && !isTemporaryBookingId(booking.id) ? { linked_travel_info_id: first } : {};
}

/**
 * Writes the booking into the day sheets of the chosen dates and marks it synced; answers how many dates were
 * written. Throws when none of the chosen dates is a date of the tour.
 */
export async function syncBookingToTourvane(
  booking: AdvanceBooking,
  chosen: readonly string[],
  dates: readonly BookingTourDate[],
  ports: SyncPorts,
): Promise<number> {
  const days = chosenTourDates(chosen, dates);
  if (days.length === 0) throw new Error(NO_TOUR_DATE_CHOSEN);
  const hotel = booking.booking_type === 'hotel';
  const links = hotel ? await writeStay(booking, days[0], ports) : await writeLegs(booking, days, ports);
  if (!isTemporaryBookingId(booking.id)) {
    await ports.bookings.update(booking.id, { ...links, sync_status: 'synced', last_synced_at: ports.now().toISOString() });
  }
  return hotel ? 1 : days.length;
}

export const syncedText = (written: number): string => 'Synced to ' + written + ' Tourvane date' + (written > 1 ? 's' : '');
export const syncFailedText = (message: string): string => 'Failed to sync to Tourvane: ' + message;
