// @vitest-environment node
import { beforeAll, describe, expect, it } from 'vitest';
import { cityKey, zoneForDay, zoneFromCity, zoneFromCountry } from './placeZones';
import { loadWorldCities, worldCitiesFrom, type WorldCities, type WorldCity } from './worldCities';

let cities: WorldCities;
beforeAll(async () => {
  cities = await loadWorldCities();
});

describe('zoneFromCity', () => {
  it.each([
    ['Zürich', 'Switzerland', 'Europe/Zurich'], // override key "zurich"
    ['  NEW YORK CITY ', ' usa ', 'America/New_York'],
    ['São Paulo', 'Brazil', 'America/Sao_Paulo'],
    ['Montréal', 'CA', 'America/Montreal'],
    ['Springfield', 'USA', 'America/Los_Angeles'], // the data set's first US record (Oregon)
    ['Springfield', 'US', 'America/Los_Angeles'],
    ['Leeds', 'United Kingdom', 'Europe/London'], // the data set, through the alias GB
    ['Osaka', 'JPN', 'Asia/Tokyo'], // ISO-3 code through the alias
    ['Kathmandu', 'Nepal', 'Asia/Kathmandu'], // the data set's country name
    ['Kathmandu', 'NP', 'Asia/Kathmandu'], // an ISO-2 code the aliases do not know
    ['Kathmandu', 'NPL', 'Asia/Kathmandu'], // an ISO-3 code the aliases do not know
  ])('%s, %s → %s', (city, country, zone) => {
    expect(zoneFromCity(cities, city, country)).toBe(zone);
  });

  it.each([
    ['Springfield', 'Germany'], // matches exist, but never in another country
    ['Nowhere-on-Sea', 'UK'],
    ['', 'UK'],
    ['London', ''],
    ['London', null],
    [null, 'UK'],
  ])('%s, %s → null', (city, country) => {
    expect(zoneFromCity(cities, city, country)).toBeNull();
  });

  it('answers only from the overrides until the data set has arrived', () => {
    expect(zoneFromCity(null, 'Zürich', 'Switzerland')).toBe('Europe/Zurich');
    expect(zoneFromCity(null, 'Springfield', 'USA')).toBeNull();
  });

  it('searches the city as typed, with the first record that fits the country', () => {
    const ambiguous: WorldCity[] = [
      { city: 'Bergen', city_ascii: 'Bergen', lat: 0, lng: 0, pop: 0, country: 'Netherlands', iso2: 'NL', iso3: 'NLD', province: '', timezone: 'Europe/Amsterdam' },
      { city: 'Bergen', city_ascii: 'Bergen', lat: 0, lng: 0, pop: 0, country: 'Germany', iso2: 'DE', iso3: 'DEU', province: '', timezone: 'Europe/Berlin' },
    ];
    expect(zoneFromCity(worldCitiesFrom(ambiguous), 'Bergen', 'Germany')).toBe('Europe/Berlin');
    expect(zoneFromCity(worldCitiesFrom(ambiguous), 'Bergen', 'NLD')).toBe('Europe/Amsterdam');
  });

  it('makes the override key without accents, in lower case', () => {
    expect(cityKey(' Zürich ')).toBe('zurich');
    expect(cityKey('KRAKÓW')).toBe('krakow');
  });
});

describe('zoneFromCountry', () => {
  it.each([
    ['UK', 'Europe/London'],
    [' gb ', 'Europe/London'],
    ['DE', 'Europe/Berlin'],
    ['United Kingdom', null], // codes only
    ['US', null], // more than one zone
    ['', null],
    [null, null],
  ])('%s → %s', (country, zone) => {
    expect(zoneFromCountry(country)).toBe(zone);
  });
});

describe('zoneForDay', () => {
  it.each([
    [{ venueCity: 'Berlin', venueCountry: 'Germany', accCity: 'London', accCountry: 'UK' }, 'Europe/Berlin'],
    [{ venueCity: 'Unknownville', venueCountry: 'DE', accCity: 'London', accCountry: 'UK' }, 'Europe/Berlin'], // venue country
    [{ venueCity: 'Unknownville', venueCountry: 'Germany', accCity: 'London', accCountry: 'UK' }, 'Europe/London'], // the stay
    [{ venueCity: '', venueCountry: '', accCity: '', accCountry: 'FR' }, 'Europe/Paris'],
    [{ venueCity: 'Springfield', venueCountry: 'USA' }, 'America/Los_Angeles'],
    [{}, null],
  ])('%j → %s', (places, zone) => {
    expect(zoneForDay(cities, places)).toBe(zone);
  });
});
