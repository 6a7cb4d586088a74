// How far a hotel is from the venue: walking and driving asked at once, the distance from the driving answer
// (else the walking one), and the line the day sheet shows.
import type { EdgeFunctionAnswer } from '../../backend/integrations';

export interface HotelDistanceResult {
  walkingMinutes: number | null;
  drivingMinutes: number | null;
  distanceKm: number | null;
  distanceMi: number | null;
}

type Directions = (body: Record<string, unknown>) => Promise<EdgeFunctionAnswer<unknown>>;

const numberIn = (data: unknown, field: string): number | null => {
  const value = (data as Record<string, unknown> | null)?.[field];
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
};

export async function fetchHotelDistance(hotelAddress: string, venueAddress: string, getDirections: Directions): Promise<HotelDistanceResult> {
  const ask = (mode: string) => getDirections({ origin: hotelAddress, destination: venueAddress, mode });
  const [walking, driving] = await Promise.all([ask('walking'), ask('driving')]);
  const walkingMinutes = numberIn(walking.data, 'duration_minutes');
  const drivingMinutes = numberIn(driving.data, 'duration_minutes');
  if (walkingMinutes === null && drivingMinutes === null) {
    throw new Error(walking.error?.message || driving.error?.message || 'No route found');
  }
  const distanceKm = numberIn(driving.data, 'distance_km') ?? numberIn(walking.data, 'distance_km');
  return {
    walkingMinutes,
    drivingMinutes,
    distanceKm,
    distanceMi: distanceKm === null ? null : Math.round(distanceKm * 0.621371 * 10) / 10,
  };
}

/** Minutes + " min" under an hour, else hours + "hr" and " " + minutes + "m" when minutes remain. */
export function formatTravelMinutes(minutes: number): string {
  const whole = Math.round(minutes);
  if (whole < 60) return whole + ' min';
  const rest = whole % 60;
  return Math.floor(whole / 60) + 'hr' + (rest ? ' ' + rest + 'm' : '');
}

const MILE_CURRENCIES = ['GBP', 'USD'];

/** The parts of the distance line: distance, walk (only up to 15 minutes) and drive. */
export function hotelDistanceParts(result: HotelDistanceResult, budgetCurrency: string | null | undefined): string[] {
  const parts: string[] = [];
  const miles = MILE_CURRENCIES.includes(budgetCurrency || 'GBP');
  const distance = miles ? result.distanceMi : result.distanceKm;
  if (distance !== null) parts.push((miles ? distance.toFixed(1) : String(distance)) + ' ' + (miles ? 'mi' : 'km') + ' from venue');
  if (result.walkingMinutes !== null && result.walkingMinutes <= 15) parts.push(formatTravelMinutes(result.walkingMinutes) + ' walk');
  if (result.drivingMinutes !== null) parts.push(formatTravelMinutes(result.drivingMinutes) + ' drive');
  return parts;
}
