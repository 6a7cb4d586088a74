// The rows the bookings exports print: one per passenger of each booking (a single "—" row without
// passengers), the booking's own values on its first row only where a column says so.
import { cleanFileName } from '../../documents/exports/fileNames';
import { bookingDates, passengersOf, transportLabel, type AdvanceBooking, type Passenger } from './bookingRecord';
import { formatBookingTime } from './bookingDisplay';

const NO_PASSENGER: Passenger = { name: '—', email: '' };
const riders = (booking: AdvanceBooking): Passenger[] => (passengersOf(booking).length > 0 ? passengersOf(booking) : [NO_PASSENGER]);

const endOf = (time: string | null | undefined, place: string | null | undefined) => [formatBookingTime(time), place ?? ''].filter(Boolean).join(' ');

/** Builds a booking's rows: `cells(passenger, first)` gives one row. */
function rowsOf(booking: AdvanceBooking, cells: (passenger: Passenger, first: boolean) => string[]): string[][] {
  return riders(booking).map((passenger, index) => cells(passenger, index === 0));
}

const onFirst = (first: boolean, value: string | number | null | undefined): string => (first ? String(value ?? '') : '');

export const TRAVEL_SHEET_COLUMNS = [
  ['NAME', 24], ['TYPE', 14], ['DEPARTS', 18], ['ARRIVES', 18], ['PROVIDER', 18], ['FLIGHT NO', 14], ['BOOKING REF', 16], ['BAGGAGE', 18], ['NOTES', 28],
] as const;

export const ACCOMMODATION_SHEET_COLUMNS = [
  ['NAME', 24], ['HOTEL', 22], ['ADDRESS', 30], ['PHONE', 16], ['CHECK IN', 14], ['CHECK OUT', 14], ['ROOMS', 8], ['BOOKING REF', 16], ['NOTES', 28],
] as const;

export function travelSheetRows(booking: AdvanceBooking): string[][] {
  const flight = booking.booking_type === 'flight';
  const type = flight ? 'Flight' : transportLabel(booking.transport_type) || booking.transport_type || 'Transport';
  return rowsOf(booking, (passenger, first) =>
    flight
      ? [
          passenger.name,
          onFirst(first, type),
          endOf(booking.departure_time, booking.departure_airport),
          endOf(booking.arrival_time, booking.arrival_airport),
          booking.airline_name ?? '',
          booking.flight_number ?? '',
          onFirst(first, booking.booking_reference),
          booking.baggage_allowance ?? '',
          onFirst(first, booking.notes),
        ]
      : [
          passenger.name,
          onFirst(first, type),
          onFirst(first, booking.pickup_location),
          onFirst(first, booking.dropoff_location),
          onFirst(first, booking.transport_provider),
          '',
          onFirst(first, booking.booking_reference),
          onFirst(first, booking.vehicle_details),
          onFirst(first, booking.notes),
        ],
  );
}

export function accommodationSheetRows(booking: AdvanceBooking): string[][] {
  return rowsOf(booking, (passenger, first) => [
    passenger.name,
    onFirst(first, booking.property_name),
    onFirst(first, booking.hotel_address),
    onFirst(first, booking.hotel_phone),
    booking.check_in_date ?? '',
    booking.check_out_date ?? '',
    onFirst(first, booking.number_of_rooms ?? 1),
    onFirst(first, booking.booking_reference),
    onFirst(first, booking.notes),
  ]);
}

export const PDF_SECTIONS = [
  {
    title: 'Flights',
    type: 'flight',
    head: ['NAME', 'PASSPORT', 'DEPARTS', 'ARRIVES', 'AIRLINE', 'FLIGHT NO', 'BOOKING REF', 'BAGGAGE', 'NOTES'],
    rows: (booking: AdvanceBooking) =>
      rowsOf(booking, (passenger, first) => [
        passenger.name,
        passenger.passport_scan_url ? 'Yes' : '',
        endOf(booking.departure_time, booking.departure_airport),
        endOf(booking.arrival_time, booking.arrival_airport),
        booking.airline_name ?? '',
        booking.flight_number ?? '',
        onFirst(first, booking.booking_reference),
        booking.baggage_allowance ?? '',
        onFirst(first, booking.notes),
      ]),
  },
  {
    title: 'Hotels',
    type: 'hotel',
    head: ['NAME', 'HOTEL', 'ADDRESS', 'PHONE', 'CHECK IN', 'CHECK OUT', 'ROOMS', 'BOOKING REF', 'NOTES'],
    rows: accommodationSheetRows,
  },
  {
    title: 'Transport',
    type: 'transport',
    head: ['NAME', 'TYPE', 'PROVIDER', 'PICKUP', 'DROPOFF', 'TIME', 'VEHICLE', 'BOOKING REF', 'NOTES'],
    rows: (booking: AdvanceBooking) =>
      rowsOf(booking, (passenger, first) => [
        passenger.name,
        onFirst(first, transportLabel(booking.transport_type) || booking.transport_type || 'Transport'),
        onFirst(first, booking.transport_provider),
        onFirst(first, booking.pickup_location),
        onFirst(first, booking.dropoff_location),
        onFirst(first, formatBookingTime(booking.pickup_time)),
        onFirst(first, booking.vehicle_details),
        onFirst(first, booking.booking_reference),
        onFirst(first, booking.notes),
      ]),
  },
] as const;

/** The dates of the bookings, each once, ascending: what the export dialog offers. */
export function exportDates(bookings: readonly AdvanceBooking[]): string[] {
  return [...new Set(bookings.flatMap(bookingDates))].sort();
}

/** The bookings an export takes: those without a date and those with at least one chosen date. */
export function bookingsForExport(bookings: readonly AdvanceBooking[], chosen: ReadonlySet<string>): AdvanceBooking[] {
  return bookings.filter((booking) => {
    const dates = bookingDates(booking);
    return dates.length === 0 || dates.some((date) => chosen.has(date));
  });
}

export const exportButtonText = (chosen: number, all: number): string =>
  'Export ' + (chosen === all ? 'All' : chosen + ' date' + (chosen === 1 ? '' : 's'));

export interface ExportNames {
  artistName?: string | null;
  tourName?: string | null;
}

export const exportFileName = ({ artistName, tourName }: ExportNames, extension: 'xlsx' | 'pdf'): string =>
  cleanFileName((artistName || 'Bookings') + ' - ' + (tourName || 'Tour') + ' Bookings', extension, 'Bookings');
