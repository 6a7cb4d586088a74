// The leg form's arrival: departure plus the travel time on a 24-hour clock. Reaching midnight moves the
// arrival one day on from the departure day, at most to the day after the show.
import type { DayOffset } from './legOrder';

const DAY_MINUTES = 24 * 60;

export function minutesOfClock(time: string | null | undefined): number | null {
  const match = /^(\d{1,2}):(\d{2})/.exec(time ?? '');
  if (!match) return null;
  const hours = Number(match[1]);
  const minutes = Number(match[2]);
  return hours < 24 && minutes < 60 ? hours * 60 + minutes : null;
}

export function clockOfMinutes(total: number): string {
  const inDay = ((Math.round(total) % DAY_MINUTES) + DAY_MINUTES) % DAY_MINUTES;
  return String(Math.floor(inDay / 60)).padStart(2, '0') + ':' + String(inDay % 60).padStart(2, '0');
}

export interface LegArrival {
  arrivalTime: string;
  arrivalOffset: DayOffset;
}

/** The arrival a departure time and a duration give; null without either. */
export function arrivalAfter(departureTime: string | null | undefined, durationMinutes: number | null | undefined, departureOffset: DayOffset): LegArrival | null {
  const departure = minutesOfClock(departureTime);
  if (departure === null || durationMinutes === null || durationMinutes === undefined || !Number.isFinite(durationMinutes)) return null;
  const end = departure + durationMinutes;
  const nextDay: DayOffset = departureOffset === 'day_before' ? 'day_of' : 'day_after';
  return { arrivalTime: clockOfMinutes(end), arrivalOffset: end >= DAY_MINUTES ? nextDay : departureOffset };
}
