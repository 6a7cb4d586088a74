// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { bookingDetails, bookingTitle, filterBookings, formatBookingTime, groupBookingsByDate } from './bookingDisplay';
import { temporaryBookingId, toggleBookingDate, type AdvanceBooking } from './bookingRecord';

const b = (id: string, fields: Partial<AdvanceBooking>): AdvanceBooking => ({ id, tour_id: 'tour', booking_type: 'flight', ...fields });

describe('booking times', () => {
  it.each([
    ['08:15', '08:15'],
    ['2026-07-05T21:05:00', '21:05'],
    ['about noon', 'about noon'],
    ['', ''],
    [null, ''],
  ])('%s reads %s', (value, shown) => expect(formatBookingTime(value)).toBe(shown));
});

describe('booking titles and details', () => {
  it.each([
    [{ airline_name: 'Air France', flight_number: 'AF1081' }, 'Air France AF1081'],
    [{ flight_number: 'AF1081' }, 'Flight AF1081'],
    [{ booking_type: 'hotel', property_name: 'Hôtel du Nord' }, 'Hôtel du Nord'],
    [{ booking_type: 'hotel' }, 'Hotel'],
    [{ booking_type: 'transport', transport_type: 'ferry', transport_provider: 'P&O' }, 'Ferry — P&O'],
    [{ booking_type: 'transport' }, 'Transport'],
  ])('%o is titled %s', (fields, title) => expect(bookingTitle(b('x', fields))).toBe(title));

  it.each([
    [{ departure_time: '08:15', departure_airport: 'LHR', arrival_time: '10:30', arrival_airport: 'CDG' }, '08:15 LHR → 10:30 CDG'],
    [{ booking_type: 'hotel', hotel_address: '1 Rue', check_in_date: '2026-07-05', check_out_date: '2026-07-07', number_of_rooms: 1 }, '1 Rue · 2026-07-05 → 2026-07-07 • 1 room'],
    [{ booking_type: 'hotel', number_of_rooms: 3 }, '3 rooms'],
    [{ booking_type: 'transport', pickup_location: 'CDG', dropoff_location: 'Olympia', pickup_time: '11:00' }, 'CDG → Olympia • 11:00'],
  ])('%o shows %s', (fields, details) => expect(bookingDetails(b('x', fields))).toBe(details));
});

describe('grouping bookings by date', () => {
  const bookings = [
    b('late', { booking_date: '2026-07-06', departure_time: '18:00' }),
    b('none', { booking_date: '' }),
    b('both', { booking_date: '2026-07-05,2026-07-06', departure_time: '08:00' }),
    b('hotel', { booking_type: 'hotel', booking_date: '2026-07-05', check_in_date: '2026-07-05' }),
  ];

  it('lists a booking under each of its dates, sorted by time within a date, the undated ones last', () => {
    expect(groupBookingsByDate(bookings).map((g) => [g.date, g.bookings.map((x) => x.id)])).toEqual([
      ['2026-07-05', ['both', 'hotel']],
      ['2026-07-06', ['both', 'late']],
      [null, ['none']],
    ]);
  });

  it.each([
    ['all', ['late', 'none', 'both', 'hotel']],
    ['travel', ['late', 'none', 'both']],
    ['accommodation', ['hotel']],
  ] as const)('the filter %s keeps %o', (filter, ids) => expect(filterBookings(bookings, filter).map((x) => x.id)).toEqual(ids));
});

describe('booking dates and ids', () => {
  it.each([
    ['', '2026-07-06', '2026-07-06'],
    ['2026-07-06', '2026-07-05', '2026-07-05,2026-07-06'],
    ['2026-07-05,2026-07-06', '2026-07-05', '2026-07-06'],
  ])('toggling in %s the date %s keeps %s', (stored, date, next) => expect(toggleBookingDate(stored, date)).toBe(next));

  it('a temporary id is "temp_", the milliseconds, "_" and nine base-36 characters', () => {
    expect(temporaryBookingId(1751700000000, () => 0.5)).toBe('temp_1751700000000_iiiiiiiii');
    expect(temporaryBookingId()).toMatch(/^temp_\d+_[0-9a-z]{9}$/);
  });
});
