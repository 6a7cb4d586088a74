// How long a journey takes when its two local times lie in different zones. Every function answers whole
// minutes, or null when it cannot tell (the caller then falls back to its next source).
import { abbreviationOffsetHours, airportOffsetHours } from './offsetLookup';
import { airportPairFromTitle } from './airportPairFromTitle';

const MINUTES_PER_DAY = 1440;

function minutesOfTime(time: string | null | undefined): number | null {
  if (!time) return null;
  const [hours, minutes] = time.split(':');
  const numbers = [hours, minutes].map((part) => (part === undefined || part.trim() === '' ? Number.NaN : Number(part)));
  if (!numbers.every(Number.isFinite)) return null;
  return numbers[0] * 60 + numbers[1];
}

/**
 * The minutes from a departure to an arrival given as local "HH:mm" times with their offsets from UTC in hours,
 * the arrival `arrivalDayOffset` days later. A negative result is taken as an overnight arrival (one day is
 * added); no journey lasts a day or more, so 1440 minutes or more answers null, as does 0 or less.
 * ("10:00", "13:00", 0, -5) → 480: London to New York.
 */
export function crossZoneDurationMinutes(
  departure: string | null | undefined,
  arrival: string | null | undefined,
  departureOffsetHours: number,
  arrivalOffsetHours: number,
  arrivalDayOffset = 0,
): number | null {
  const departureMinutes = minutesOfTime(departure);
  const arrivalClock = minutesOfTime(arrival);
  if (departureMinutes === null || arrivalClock === null) return null;
  if (!Number.isFinite(departureOffsetHours) || !Number.isFinite(arrivalOffsetHours)) return null;
  const arrivalMinutes = arrivalClock + Math.max(0, arrivalDayOffset || 0) * MINUTES_PER_DAY;
  let duration = arrivalMinutes - departureMinutes - (arrivalOffsetHours - departureOffsetHours) * 60;
  if (duration < 0) duration += MINUTES_PER_DAY;
  if (duration <= 0 || duration >= MINUTES_PER_DAY) return null;
  return Math.round(duration);
}

function durationFromOffsets(
  departure: string | null | undefined,
  arrival: string | null | undefined,
  departureOffset: number | null,
  arrivalOffset: number | null,
  arrivalDayOffset: number,
): number | null {
  if (departureOffset === null || arrivalOffset === null) return null;
  return crossZoneDurationMinutes(departure, arrival, departureOffset, arrivalOffset, arrivalDayOffset);
}

/** `crossZoneDurationMinutes` with both offsets read from the zone abbreviations (any case); null for a missing or unknown one. */
export function abbreviationDurationMinutes(
  departure: string | null | undefined,
  arrival: string | null | undefined,
  departureAbbreviation: string | null | undefined,
  arrivalAbbreviation: string | null | undefined,
  arrivalDayOffset = 0,
): number | null {
  return durationFromOffsets(departure, arrival, abbreviationOffsetHours(departureAbbreviation), abbreviationOffsetHours(arrivalAbbreviation), arrivalDayOffset);
}

/** `crossZoneDurationMinutes` with both offsets read from the airport table (codes in any case); null for an unknown code. */
export function airportDurationMinutes(
  departure: string | null | undefined,
  arrival: string | null | undefined,
  departureAirport: string | null | undefined,
  arrivalAirport: string | null | undefined,
  arrivalDayOffset = 0,
): number | null {
  return durationFromOffsets(departure, arrival, airportOffsetHours(departureAirport), airportOffsetHours(arrivalAirport), arrivalDayOffset);
}

/** `airportDurationMinutes` for the airport pair named in a title ("Flight: LHR → JFK"), or null without one. */
export function titleDurationMinutes(
  title: string | null | undefined,
  departure: string | null | undefined,
  arrival: string | null | undefined,
  arrivalDayOffset = 0,
): number | null {
  const pair = airportPairFromTitle(title);
  if (!pair) return null;
  return airportDurationMinutes(departure, arrival, pair.dep, pair.arr, arrivalDayOffset);
}
