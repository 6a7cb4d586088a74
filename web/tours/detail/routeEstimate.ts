// The road estimate of a tour's route: legs between neighbouring venues, total miles, fuel and tolls.
import { Decimal, formatCurrency } from '../../budget/money';
import type { LatLng } from '../../logistics/travelModes';

export const MILES_PER_KM = 0.621371;
export const MILES_PER_GALLON = 24;
export const LITRES_PER_GALLON = 4.54609;
export const TOLL_POUNDS_PER_MILE = '0.15';

export interface RouteLeg {
  from: string;
  to: string;
  miles: number;
  line: LatLng[];
}

export interface RouteTotals {
  totalMiles: number;
  litres: number;
  /** Estimated tolls in pounds, exact. */
  tolls: Decimal;
}

export function milesFromMetres(metres: number): number {
  return (metres / 1000) * MILES_PER_KM;
}

export function routeTotals(legs: readonly RouteLeg[]): RouteTotals {
  const totalMiles = legs.reduce((sum, leg) => sum + leg.miles, 0);
  return {
    totalMiles,
    litres: (totalMiles / MILES_PER_GALLON) * LITRES_PER_GALLON,
    tolls: Decimal.from(totalMiles).mul(TOLL_POUNDS_PER_MILE),
  };
}

export const milesText = (miles: number) => miles.toFixed(1) + ' miles';
export const litresText = (litres: number) => litres.toFixed(1) + ' litres';

/** "£" and the amount rounded to the penny, thousands separated by commas. */
export const poundsText = (amount: Decimal) => formatCurrency(amount, 'GBP');

export interface RouteVenue {
  id: string;
  name?: string | null;
  city?: string | null;
  country?: string | null;
  address?: string | null;
  date?: string | null;
  order?: number | null;
  latitude?: number | null;
  longitude?: number | null;
}

/** The venues of a route: by date, then by `order`. */
export function routeVenues<V extends RouteVenue>(venues: readonly V[]): V[] {
  return [...venues].sort((a, b) => String(a.date ?? '').localeCompare(String(b.date ?? '')) || (Number(a.order ?? 0) - Number(b.order ?? 0)));
}

/** What the geocoder is asked for a venue: its address, else its name, city and country. */
export function venueQuery(venue: RouteVenue): string {
  if (venue.address?.trim()) return venue.address.trim();
  return [venue.name, venue.city, venue.country].map((part) => part?.trim() ?? '').filter(Boolean).join(', ');
}
