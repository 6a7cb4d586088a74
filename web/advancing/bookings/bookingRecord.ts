// A tour's travel and hotel booking as the Bookings tab keeps it, with the words each of its keys is shown by.

export type BookingType = 'flight' | 'hotel' | 'transport';
export type TransportType = 'car_hire' | 'train' | 'transfer' | 'bus' | 'ferry';
export type BookingStatus = 'confirmed' | 'pending' | 'cancelled';

export interface Passenger {
  name: string;
  email: string;
  passport_scan_url?: string | null;
}

export interface AdvanceBooking {
  id: string;
  tour_id: string;
  booking_type: BookingType | string;
  booking_reference?: string | null;
  /** The dates the booking is filed under: "yyyy-MM-dd" values joined by ",", ascending; empty when none. */
  booking_date?: string | null;
  passengers?: Passenger[] | null;
  status?: BookingStatus | string | null;
  notes?: string | null;
  airline_name?: string | null;
  flight_number?: string | null;
  departure_airport?: string | null;
  arrival_airport?: string | null;
  departure_time?: string | null;
  arrival_time?: string | null;
  departure_timezone?: string | null;
  arrival_timezone?: string | null;
  baggage_allowance?: string | null;
  property_name?: string | null;
  hotel_address?: string | null;
  hotel_phone?: string | null;
  hotel_website?: string | null;
  check_in_date?: string | null;
  check_out_date?: string | null;
  number_of_rooms?: number | null;
  room_type?: string | null;
  transport_type?: TransportType | string | null;
  transport_provider?: string | null;
  pickup_location?: string | null;
  dropoff_location?: string | null;
  pickup_time?: string | null;
  dropoff_time?: string | null;
  vehicle_details?: string | null;
  file_url?: string | null;
  file_name?: string | null;
  ai_parsed?: boolean | null;
  sync_status?: string | null;
  last_synced_at?: string | null;
  linked_accommodation_id?: string | null;
  linked_travel_info_id?: string | null;
  created_at?: string;
  updated_at?: string;
}

/** A show date of the tour as the bookings use it. */
export interface BookingTourDate {
  id: string;
  date?: string | null;
  name?: string | null;
  city?: string | null;
}

export const BOOKING_TYPES: readonly { key: BookingType; label: string }[] = [
  { key: 'flight', label: 'Flight' },
  { key: 'hotel', label: 'Hotel' },
  { key: 'transport', label: 'Transport' },
];

export const TRANSPORT_TYPES: readonly { key: TransportType; label: string }[] = [
  { key: 'car_hire', label: 'Car Hire' },
  { key: 'train', label: 'Train' },
  { key: 'transfer', label: 'Transfer' },
  { key: 'bus', label: 'Bus' },
  { key: 'ferry', label: 'Ferry' },
];

export const BOOKING_STATUSES: readonly { key: BookingStatus; label: string }[] = [
  { key: 'confirmed', label: 'Confirmed' },
  { key: 'pending', label: 'Pending' },
  { key: 'cancelled', label: 'Cancelled' },
];

export const transportLabel = (type: string | null | undefined): string | undefined => TRANSPORT_TYPES.find((t) => t.key === type)?.label;
export const statusLabel = (status: string | null | undefined): string =>
  BOOKING_STATUSES.find((s) => s.key === (status || 'confirmed'))?.label ?? String(status);

/** Flights and ground transport count as travel; hotels as accommodation. */
export const isTravelBooking = (booking: Pick<AdvanceBooking, 'booking_type'>): boolean => booking.booking_type !== 'hotel';

/** The dates a booking is filed under, in the order stored. */
export function bookingDates(booking: Pick<AdvanceBooking, 'booking_date'>): string[] {
  return (booking.booking_date ?? '')
    .split(',')
    .map((part) => part.trim())
    .filter((part) => part !== '');
}

/** Adds or removes one date; the stored text stays sorted. */
export function toggleBookingDate(stored: string | null | undefined, date: string): string {
  const dates = bookingDates({ booking_date: stored });
  const next = dates.includes(date) ? dates.filter((d) => d !== date) : [...dates, date];
  return next.sort().join(',');
}

export const passengersOf = (booking: Pick<AdvanceBooking, 'passengers'>): Passenger[] =>
  Array.isArray(booking.passengers) ? booking.passengers : [];

const TEMPORARY_PREFIX = 'temp_';

/** The id a booking is shown under until the backend has created it. */
export function temporaryBookingId(nowMs = Date.now(), random: () => number = Math.random): string {
  let tail = '';
  while (tail.length < 9) tail += Math.floor(random() * 36).toString(36);
  return TEMPORARY_PREFIX + nowMs + '_' + tail;
}

export const isTemporaryBookingId = (id: string): boolean => id.startsWith(TEMPORARY_PREFIX);
