// The IANA zone of a place: the built-in city and country tables first, then the world-cities data when it has
// arrived. A city is only ever placed in the country given.
import { CITY_ZONE_OVERRIDES } from './tables/cityZoneOverrides';
import { COUNTRY_ALIASES } from './tables/countryAliases';
import { COUNTRY_ZONES } from './tables/countryZones';
import type { WorldCities, WorldCity } from './worldCities';

function blank(text: string | null | undefined): text is null | undefined {
  return !text || text.trim() === '';
}

/** "Zürich " → "zurich": decomposed, accents dropped, lower case, trimmed. */
export function cityKey(city: string): string {
  return city.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase().trim();
}

/** The zone of a city in a country (a name, alias or ISO code); null when either is empty or nothing in that country matches. */
export function zoneFromCity(cities: WorldCities | null, city: string | null | undefined, country: string | null | undefined): string | null {
  if (blank(city) || blank(country)) return null;
  const countryText = country.trim().toUpperCase();
  const code = COUNTRY_ALIASES.get(countryText) ?? null;
  const override = code ? CITY_ZONE_OVERRIDES.get(code)?.get(cityKey(city)) : undefined;
  if (override) return override;
  if (!cities) return null;
  const matches = cities.findFromCityStateProvince(city);
  const inCountry: Array<(record: WorldCity) => boolean> = [
    (record) => code !== null && record.iso2 === code,
    (record) => record.iso2 === countryText,
    (record) => record.iso3 === countryText,
    (record) => (record.country ?? '').toUpperCase() === countryText,
  ];
  for (const fits of inCountry) {
    const record = matches.find(fits);
    if (record) return record.timezone || null;
  }
  return null;
}

/** The zone of a country that lies in one zone, by its exact code ("UK", "DE"); names are not known here. */
export function zoneFromCountry(country: string | null | undefined): string | null {
  if (blank(country)) return null;
  return COUNTRY_ZONES.get(country.trim().toUpperCase()) ?? null;
}

export interface DayPlaces {
  venueCity?: string | null;
  venueCountry?: string | null;
  accCity?: string | null;
  accCountry?: string | null;
}

/** The zone of a show date: its venue's city, then its country, then the stay's city, then its country. */
export function zoneForDay(cities: WorldCities | null, places: DayPlaces): string | null {
  return (
    zoneFromCity(cities, places.venueCity, places.venueCountry) ??
    zoneFromCountry(places.venueCountry) ??
    zoneFromCity(cities, places.accCity, places.accCountry) ??
    zoneFromCountry(places.accCountry)
  );
}
