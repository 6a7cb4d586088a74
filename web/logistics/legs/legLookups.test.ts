// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import type { StayRecord } from '../../store/entityMap';
import { drivingTimeMinutes, drivingTimeEstimate, COULD_NOT, drivingTimePrompt } from './drivingTime';
import { applyFlightLookup, lookUpFlightInto } from './flightLookup';
import { EMPTY_LEG_FORM } from './legForm';
import { hotelFill, lastHotelFill, venueFill } from './legFills';

const isZone = (abbreviation: string) => ['GMT', 'BST', 'EST', 'EDT', 'CET'].includes(abbreviation);
const flightForm = { ...EMPTY_LEG_FORM, travel_type: 'flight', flight_number: 'ba 117', origin_name: 'kept' };

describe('the flight look-up in the form', () => {
  it('fills airports and cities but no times from a route-only answer and says so', () => {
    const { form, message } = applyFlightLookup(
      flightForm,
      { data: { status: 'route_only', departure_airport: 'LHR', departure_city: 'London', departure_country: 'UK', arrival_airport: 'JFK', arrival_city: 'New York', departure_timezone: 'XYZ' }, error: null },
      isZone,
    );
    expect(message).toBe('Times not available - please enter manually');
    expect(form).toMatchObject({ origin_name: 'LHR', origin_address: 'LHR - London, UK', destination_name: 'JFK', destination_address: 'JFK - New York', departure_time: '', arrival_time: '', departure_timezone: 'CET', manual_duration_override: true, manual_arrival_override: true });
  });

  it('takes the times, zones, duration and difference of a full answer', () => {
    const { form, message } = applyFlightLookup(
      flightForm,
      { data: { status: 'found', airline_name: 'British Airways', departure_airport: 'LHR', departure_timezone: 'BST', departure_time: '2026-06-10T10:05', arrival_airport: 'JFK', arrival_timezone: 'EDT', arrival_time: '2026-06-10T12:55:00', duration_minutes: 470, timezone_difference: -5 }, error: null },
      isZone,
    );
    expect(message).toBe('');
    expect(form).toMatchObject({ airline_name: 'British Airways', departure_time: '10:05', arrival_time: '12:55', departure_timezone: 'BST', arrival_timezone: 'EDT', estimated_duration_minutes: 470, timezone_difference: -5, origin_address: '' });
  });

  it.each([
    [{ data: null, error: { message: 'The flight data provider is not configured (set TOURVANE_FLIGHT_PROVIDER_URL)' } }, 'The flight data provider is not configured (set TOURVANE_FLIGHT_PROVIDER_URL)'],
    [{ data: null, error: { message: '' } }, 'Flight lookup failed'],
    [{ data: { status: 'not_found', message: 'Flight not found' }, error: null }, 'Flight not found'],
    [{ data: { status: 'error', error: 'Provider down' }, error: null }, 'Provider down'],
    [{ data: { status: 'not_found' }, error: null }, 'Flight not found'],
  ])('keeps the form and shows the message of %j', (answer, message) => {
    const result = applyFlightLookup(flightForm, answer, isZone);
    expect(result).toEqual({ form: flightForm, message });
  });

  it('sends the number upper-cased without blanks with the show date, and reports an exception', async () => {
    const lookup = vi.fn(async () => ({ data: { status: 'not_found' }, error: null }));
    await lookUpFlightInto(flightForm, '2026-06-10', lookup, isZone);
    expect(lookup).toHaveBeenCalledWith({ flight_number: 'BA117', date: '2026-06-10' });
    const thrown = await lookUpFlightInto(flightForm, '2026-06-10', () => Promise.reject(new Error('')), isZone);
    expect(thrown.message).toBe('Failed to look up flight');
  });
});

describe('the driving time', () => {
  it('takes the routing answer, else asks the assistant with internet context, else knows nothing', async () => {
    const invokeLLM = vi.fn(async () => ({ duration_minutes: 95.4 }));
    const routed = await drivingTimeMinutes('A', 'B', { getDirections: async () => ({ data: { duration_minutes: 42 }, error: null }), invokeLLM });
    expect(routed).toBe(42);
    expect(invokeLLM).not.toHaveBeenCalled();

    const fallBack = await drivingTimeMinutes('A', 'B', { getDirections: async () => ({ data: null, error: { message: 'No route found' } }), invokeLLM });
    expect(fallBack).toBe(95);
    expect(invokeLLM).toHaveBeenCalledWith(expect.objectContaining({ prompt: drivingTimePrompt('A', 'B'), add_context_from_internet: true }));
    expect(drivingTimePrompt('A', 'B')).toBe('Calculate estimated driving time between:\nOrigin: A\nDestination: B\n\nReturn only the estimated duration in minutes as a number.');

    const neither = await drivingTimeMinutes('A', 'B', { getDirections: () => Promise.reject(new Error('offline')), invokeLLM: () => Promise.reject(new Error('offline')) });
    expect(neither).toBeNull();
  });

  it.each([
    ['routing unset, no model', { data: null, error: { message: 'Road routing is not configured: set TOURVANE_ROAD_ROUTING_URL.' } }, () => Promise.reject(new Error('The assistant is not configured (set TOURVANE_MODEL_URL)')),
      'Road routing is not set up on this server yet. An administrator can turn it on by setting TOURVANE_ROAD_ROUTING_URL.'],
    ['routing failing, no model', { data: null, error: { message: 'No route found' } }, () => Promise.reject(new Error('The assistant is not configured (set TOURVANE_MODEL_URL)')),
      'The assistant is not set up on this server yet. An administrator can turn it on by setting TOURVANE_MODEL_URL.'],
    ['both failing otherwise', { data: null, error: { message: 'No route found' } }, () => Promise.reject(new Error('offline')), COULD_NOT],
  ])('without an estimate says why: %s', async (_, directions, invokeLLM, problem) => {
    await expect(drivingTimeEstimate('A', 'B', { getDirections: async () => directions, invokeLLM })).resolves.toEqual({ minutes: null, problem });
  });
});

describe('the fill buttons', () => {
  const stay = (id: string, fields: Partial<StayRecord>) => ({ id, created_at: '', updated_at: '', ...fields }) as StayRecord;
  const stays = [
    stay('elsewhere', { venue_id: 'other', property_name: 'Far Inn', address: '1 Far Rd', check_in_date: '2026-06-01', check_out_date: '2026-06-02' }),
    stay('covering', { venue_id: 'earlier', property_name: '', address: '2 Near St', check_in_date: '2026-06-09', check_out_date: '2026-06-12' }),
    stay('own-no-address', { venue_id: 'day', property_name: 'Nameless', address: '' }),
  ];

  it('names the venue after the show date, else the detail, else "Venue"', () => {
    expect(venueFill([{ name: 'Hall', address: '5 Main St' }], { name: 'O2 Academy' })).toEqual({ name: 'O2 Academy', address: '5 Main St' });
    expect(venueFill([{ name: 'Hall', address: '5 Main St' }], { name: '' })).toEqual({ name: 'Hall', address: '5 Main St' });
    expect(venueFill([], null)).toEqual({ name: 'Venue', address: '' });
  });

  it('finds the day\'s hotel: own with an address, else covering the night, else the tour\'s first with an address', () => {
    expect(hotelFill(stays, 'day', '2026-06-10')).toEqual({ name: 'Hotel', address: '2 Near St' });
    expect(hotelFill([...stays, stay('own', { venue_id: 'day', property_name: 'Own', address: '3 Own Rd' })], 'day', '2026-06-10')?.name).toBe('Own');
    expect(hotelFill(stays, 'day', '2026-07-01')).toEqual({ name: 'Far Inn', address: '1 Far Rd' });
    expect(hotelFill([], 'day', '2026-06-10')).toBeNull();
  });

  it('finds last night\'s hotel by the night before the show date', () => {
    expect(lastHotelFill(stays, '2026-06-12')?.address).toBe('2 Near St');
    expect(lastHotelFill(stays, '2026-06-09')).toBeNull();
  });
});
