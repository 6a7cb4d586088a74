// The city and country a printed day sheet names for the day's venue: read from the first venue-detail
// address, else the day's own city and country. A hotel's address is never the venue's location; a day with
// neither says that it has no venue.
import { countryName } from './countryNames';

export interface CityCountry {
  city: string;
  country: string;
}

// A postcode before the city: 10115 Berlin, 91-065 Łódź, 1012 AB Amsterdam, 1010 Wien.
const POSTCODE_THEN_CITY = /^(?:\d{2,3}-\d{3,4}|\d{4}\s?[A-Z]{2}|\d{4,6})\s+(?=\p{L})/u;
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
  // An address ending in postcode and city names no country: "ul. Ogrodowa 17, 91-065 Łódź".
  if (POSTCODE_THEN_CITY.test(parts[parts.length - 1])) return { city: parts[parts.length - 1].replace(POSTCODE_THEN_CITY, ''), country: '' };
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

/** The location line's city and country for a day's venue (both empty: the day has no venue). */
export function locationOf(day: DayPlace, venueDetails: readonly Addressed[]): CityCountry {
  const dayCity = day.city && day.city !== 'TBC' ? day.city : '';
  const dayCountry = countryName(day.country);
  const address = venueDetails.map((detail) => detail.address).find((value) => typeof value === 'string' && value.trim() !== '') as string | undefined;
  if (address) {
    const found = guessCityCountry(address);
    // An address without a country part takes the day's.
    return { city: found.city || dayCity, country: found.country || dayCountry };
  }
  return { city: dayCity, country: dayCountry };
}

/** What a day without a venue shows where its location would stand. */
export const NO_VENUE_TEXT = 'No venue set for this day';

export function locationText(location: CityCountry): string {
  return [location.city, location.country].filter(Boolean).join(', ') || NO_VENUE_TEXT;
}
