// The city and country a printed day sheet names: read from the first venue-detail address, else the first
// stay's address, else the day's own city and country.
import { countryName } from './countryNames';

export interface CityCountry {
  city: string;
  country: string;
}

const POSTCODE_THEN_CITY = /^\d{4,6}\s+(?=\p{L})/u;
const ONLY_DIGITS = /^\d+$/;

/** The city and country an address names (either may be empty). */
export function guessCityCountry(address: string | null | undefined): CityCountry {
  const parts = String(address ?? '')
    .split(',')
    .map((part) => part.trim())
    .filter((part) => part !== '');
  if (parts.length === 0) return { city: '', country: '' };
  if (parts.length === 1) {
    const only = parts[0];
    const afterPostcode = /\d{4,6}\s+([^\d]+)$/.exec(only);
    if (afterPostcode) return { city: afterPostcode[1].trim(), country: '' };
    const lastWords = /[\p{L}\s'.-]+$/u.exec(only);
    return { city: lastWords ? lastWords[0].trim() : '', country: '' };
  }
  const country = parts[parts.length - 1];
  let city = parts[parts.length - 2];
  if (ONLY_DIGITS.test(city.replace(/\s/g, ''))) city = parts.length >= 3 ? parts[parts.length - 3] : '';
  city = city.replace(POSTCODE_THEN_CITY, '');
  return { city, country };
}

type Addressed = Record<string, unknown>;

export interface DayPlace {
  city?: string | null;
  country?: string | null;
}

/** The location line's city and country for a day. */
export function locationOf(day: DayPlace, venueDetails: readonly Addressed[], stays: readonly Addressed[]): CityCountry {
  const address = [venueDetails[0]?.address, stays[0]?.address].find((value) => typeof value === 'string' && value.trim() !== '') as string | undefined;
  if (address) return guessCityCountry(address);
  return { city: day.city && day.city !== 'TBC' ? day.city : '', country: countryName(day.country) };
}

export function locationText(location: CityCountry): string {
  return [location.city, location.country].filter(Boolean).join(', ');
}
