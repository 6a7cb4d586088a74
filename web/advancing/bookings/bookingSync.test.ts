// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { AdvanceBooking, BookingTourDate } from './bookingRecord';
import { NO_TOUR_DATE_CHOSEN, bookingLegTitle, syncBookingToTourvane, syncedText, type SyncPorts } from './bookingSync';

type Row = Record<string, unknown>;

function table(prefix: string) {
  const rows = new Map<string, Row>();
  let next = 1;
  return {
    rows,
    get: async (id: string) => rows.get(id) ?? null,
    create: async (record: Row) => {
      const row = { ...record, id: prefix + '-' + next++ };
      rows.set(row.id, row);
      return row;
    },
    update: async (id: string, changes: Row) => {
      if (rows.has(id)) rows.set(id, { ...rows.get(id), ...changes });
    },
  };
}

function memory() {
  const stays = table('stay');
  const legs = table('leg');
  const items = table('item');
  const bookings = table('booking');
  const ports: SyncPorts = { stays, legs, scheduleItems: items, bookings, now: () => new Date('2026-07-01T09:00:00Z') };
  return { ports, stays, legs, items, bookings };
}

const DATES: BookingTourDate[] = [
  { id: 'paris-1', date: '2026-07-05', name: 'Olympia', city: 'Paris' },
  { id: 'paris-2', date: '2026-07-06', name: 'Zénith', city: 'Paris' },
];

const flight: AdvanceBooking = {
  id: 'booking-1', tour_id: 'tour', booking_type: 'flight', booking_date: '2026-07-05,2026-07-06', airline_name: 'British Airways',
  flight_number: 'BA304', departure_airport: 'LHR', arrival_airport: 'CDG', departure_time: '08:15', arrival_time: '10:30', notes: 'Window seats',
};

const hotel: AdvanceBooking = {
  id: 'booking-2', tour_id: 'tour', booking_type: 'hotel', booking_date: '2026-07-05', property_name: 'Hôtel du Nord',
  hotel_address: '102 Quai de Jemmapes', check_out_date: '2026-07-07', number_of_rooms: 4, booking_reference: 'HN55',
};

describe('copying a booking into the day sheets', () => {
  it('a flight copied to two dates gives two legs, two schedule items, links the first leg and counts both dates', async () => {
    const { ports, legs, items, bookings } = memory();
    bookings.rows.set(flight.id, { ...flight });
    const written = await syncBookingToTourvane(flight, ['2026-07-05', '2026-07-06'], DATES, ports);
    expect(syncedText(written)).toBe('Synced to 2 Tourvane dates');
    expect([...legs.rows.values()].map((leg) => [leg.venue_id, leg.date, leg.travel_type, leg.departure_time, leg.linked_schedule_item_id])).toEqual([
      ['paris-1', '2026-07-05', 'flight', '08:15', 'item-1'],
      ['paris-2', '2026-07-06', 'flight', '08:15', 'item-2'],
    ]);
    expect([...items.rows.values()].map((item) => [item.venue_id, item.title, item.start_time, item.end_time, item.item_type, item.description])).toEqual([
      ['paris-1', 'Flight: LHR → CDG', '08:15', '10:30', 'travel', 'Window seats'],
      ['paris-2', 'Flight: LHR → CDG', '08:15', '10:30', 'travel', 'Window seats'],
    ]);
    expect(bookings.rows.get(flight.id)).toMatchObject({ linked_travel_info_id: 'leg-1', sync_status: 'synced', last_synced_at: '2026-07-01T09:00:00.000Z' });
  });

  it('a hotel copied twice to one date updates the one stay it made', async () => {
    const { ports, stays, bookings } = memory();
    bookings.rows.set(hotel.id, { ...hotel });
    expect(await syncBookingToTourvane(hotel, ['2026-07-05'], DATES, ports)).toBe(1);
    const linked = bookings.rows.get(hotel.id) as unknown as AdvanceBooking;
    expect(linked.linked_accommodation_id).toBe('stay-1');
    await syncBookingToTourvane({ ...linked, number_of_rooms: 5 }, ['2026-07-05'], DATES, ports);
    expect([...stays.rows.values()]).toEqual([
      expect.objectContaining({ id: 'stay-1', venue_id: 'paris-1', property_name: 'Hôtel du Nord', address: '102 Quai de Jemmapes', check_in_date: '2026-07-05', check_out_date: '2026-07-07', number_of_rooms: 5 }),
    ]);
  });

  it('a single-date copy updates its linked leg and that leg\'s schedule item', async () => {
    const { ports, legs, items, bookings } = memory();
    const oneDay = { ...flight, booking_date: '2026-07-05' };
    bookings.rows.set(oneDay.id, { ...oneDay });
    await syncBookingToTourvane(oneDay, ['2026-07-05'], DATES, ports);
    const linked = bookings.rows.get(oneDay.id) as unknown as AdvanceBooking;
    await syncBookingToTourvane({ ...linked, departure_time: '09:40', arrival_airport: 'ORY' }, ['2026-07-05'], DATES, ports);
    expect(legs.rows.size).toBe(1);
    expect(items.rows.size).toBe(1);
    expect(items.rows.get('item-1')).toMatchObject({ title: 'Flight: LHR → ORY', start_time: '09:40' });
  });

  it('a stay deleted in the day sheet is made again instead of an update that writes nothing', async () => {
    const { ports, stays, bookings } = memory();
    bookings.rows.set(hotel.id, { ...hotel });
    await syncBookingToTourvane({ ...hotel, linked_accommodation_id: 'stay-gone' }, ['2026-07-05'], DATES, ports);
    expect([...stays.rows.keys()]).toEqual(['stay-1']);
    expect(bookings.rows.get(hotel.id)).toMatchObject({ linked_accommodation_id: 'stay-1' });
  });

  it.each([
    ['no date chosen', flight, []],
    ['a flight on dates that are not the tour\'s', flight, ['2026-08-01']],
    ['a hotel on a date that is not the tour\'s', hotel, ['2026-08-01']],
  ])('%s fails without writing or marking the booking synced', async (_case, booking, chosen) => {
    const { ports, legs, stays, bookings } = memory();
    bookings.rows.set(booking.id, { ...booking });
    await expect(syncBookingToTourvane(booking, chosen, DATES, ports)).rejects.toThrow(NO_TOUR_DATE_CHOSEN);
    expect(legs.rows.size + stays.rows.size).toBe(0);
    expect(bookings.rows.get(booking.id)?.sync_status).toBeUndefined();
  });

  it('counts only the chosen dates that are dates of the tour', async () => {
    const { ports, legs } = memory();
    expect(syncedText(await syncBookingToTourvane(flight, ['2026-07-05', '2026-08-01'], DATES, ports))).toBe('Synced to 1 Tourvane date');
    expect(legs.rows.size).toBe(1);
  });

  it.each([
    [{ booking_type: 'transport', transport_type: 'ferry', pickup_location: 'Dover', dropoff_location: 'Calais', pickup_time: '06:00' }, 'ferry', 'Ferry: Dover → Calais'],
    [{ booking_type: 'transport', transport_type: 'car_hire', pickup_location: 'CDG', pickup_time: '11:00' }, 'car_hire', 'Car Hire: CDG → Destination'],
    [{ booking_type: 'transport', transport_type: 'transfer', dropoff_location: 'Olympia', dropoff_time: '12:00' }, 'transfer', 'Transfer: Origin → Olympia'],
    [{ booking_type: 'transport', transport_type: '', pickup_time: '12:00' }, 'other', 'Travel: Origin → Destination'],
  ] as const)('a transport booking %# writes its travel type and names its schedule item', async (fields, travelType, title) => {
    const { ports, legs, items } = memory();
    await syncBookingToTourvane({ id: 'b', tour_id: 'tour', ...fields }, ['2026-07-05'], DATES, ports);
    expect(legs.rows.get('leg-1')).toMatchObject({ travel_type: travelType, departure_timezone: 'GMT', arrival_timezone: 'GMT', visibility_mode: 'everyone' });
    expect(items.rows.get('item-1')?.title).toBe(title);
  });

  it('a leg without any time gets no schedule item', async () => {
    const { ports, legs, items } = memory();
    await syncBookingToTourvane({ ...flight, departure_time: '', arrival_time: '' }, ['2026-07-05'], DATES, ports);
    expect(legs.rows.get('leg-1')).toMatchObject({ departure_time: null, arrival_time: null });
    expect(items.rows.size).toBe(0);
  });

  it('names modes as the day sheet does, with advancing\'s own hire cars and transfers', () => {
    expect(bookingLegTitle({ travel_type: 'car', origin_name: 'A', destination_name: 'B' })).toBe('Drive: A → B');
  });
});
