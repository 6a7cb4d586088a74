// What the flight look-up puts into the leg form: the answered airline, airports, zones, local times,
// duration and zone difference, and the message shown under the flight fields. A look-up that fails keeps
// the form as it was.
import type { EdgeFunctionAnswer } from '../../backend/integrations';
import type { LegFormValues } from './legForm';

export interface FlightAnswer {
  status?: string;
  message?: string;
  error?: string;
  airline_name?: string | null;
  departure_airport?: string | null;
  departure_city?: string | null;
  departure_country?: string | null;
  departure_timezone?: string | null;
  departure_time?: string | null;
  arrival_airport?: string | null;
  arrival_city?: string | null;
  arrival_country?: string | null;
  arrival_timezone?: string | null;
  arrival_time?: string | null;
  duration_minutes?: number | null;
  timezone_difference?: number | null;
}

export interface FlightLookupResult {
  form: LegFormValues;
  message: string;
}

/** The number as sent: upper case without white space. */
export function flightNumberForLookup(typed: string): string {
  return typed.replace(/\s+/g, '').toUpperCase();
}

/** "HH:mm" of a date-time text without offset ("2026-06-10T10:05" → "10:05"). */
export function clockOfDateTime(value: string | null | undefined): string | null {
  const match = /(?:T|\s)(\d{2}):(\d{2})/.exec(value ?? '');
  return match ? match[1] + ':' + match[2] : null;
}

const present = (value: string | null | undefined): value is string => typeof value === 'string' && value !== '';

function placeAddress(airport: string | null | undefined, city: string | null | undefined, country: string | null | undefined): string | null {
  if (!present(city)) return null;
  return (airport ?? '') + ' - ' + city + (present(country) ? ', ' + country : '');
}

/**
 * The form after a look-up answer. `isZone` tells the zone abbreviations a leg may hold; other answered zones
 * are left out.
 */
export function applyFlightLookup(form: LegFormValues, answer: EdgeFunctionAnswer<FlightAnswer>, isZone: (abbreviation: string) => boolean): FlightLookupResult {
  if (answer.error) return { form, message: answer.error.message || 'Flight lookup failed' };
  const data = answer.data ?? {};
  if (data.status === 'not_found' || data.status === 'error') return { form, message: data.message || data.error || 'Flight not found' };
  if (data.error) return { form, message: data.error };
  const message = data.status === 'route_only' ? data.message || 'Times not available - please enter manually' : (data.message ?? '');

  const next: LegFormValues = { ...form, manual_duration_override: true, manual_arrival_override: true };
  if (present(data.airline_name)) next.airline_name = data.airline_name;
  if (present(data.departure_airport)) next.origin_name = data.departure_airport;
  const origin = placeAddress(data.departure_airport, data.departure_city, data.departure_country);
  if (origin) next.origin_address = origin;
  if (present(data.departure_timezone) && isZone(data.departure_timezone)) next.departure_timezone = data.departure_timezone;
  if (present(data.arrival_airport)) next.destination_name = data.arrival_airport;
  const destination = placeAddress(data.arrival_airport, data.arrival_city, data.arrival_country);
  if (destination) next.destination_address = destination;
  if (present(data.arrival_timezone) && isZone(data.arrival_timezone)) next.arrival_timezone = data.arrival_timezone;
  const departure = clockOfDateTime(data.departure_time);
  if (departure) next.departure_time = departure;
  const arrival = clockOfDateTime(data.arrival_time);
  if (arrival) next.arrival_time = arrival;
  if (typeof data.duration_minutes === 'number') next.estimated_duration_minutes = data.duration_minutes;
  if (typeof data.timezone_difference === 'number') next.timezone_difference = data.timezone_difference;
  return { form: next, message };
}

/** Runs the look-up for the form's number and show date; an exception becomes the message. */
export async function lookUpFlightInto(
  form: LegFormValues,
  date: string | null | undefined,
  lookupFlight: (body: Record<string, unknown>) => Promise<EdgeFunctionAnswer<unknown>>,
  isZone: (abbreviation: string) => boolean,
): Promise<FlightLookupResult> {
  try {
    const answer = (await lookupFlight({ flight_number: flightNumberForLookup(form.flight_number), date })) as EdgeFunctionAnswer<FlightAnswer>;
    return applyFlightLookup(form, answer, isZone);
  } catch (error) {
    return { form, message: (error instanceof Error && error.message) || 'Failed to look up flight' };
  }
}
