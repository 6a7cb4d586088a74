// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { loadedWorldCities, loadWorldCities, worldCitiesFrom, type WorldCity } from './worldCities';

function record(city: string, country: string, iso2: string, province = '', state_ansi?: string): WorldCity {
  return { city, city_ascii: city, lat: 0, lng: 0, pop: 0, country, iso2, iso3: iso2 + 'X', province, state_ansi, timezone: 'Zone/' + city };
}

describe('world cities word search', () => {
  const cities = worldCitiesFrom([
    record('Portland', 'United States of America', 'US', 'Oregon', 'OR'),
    record('Portland', 'United States of America', 'US', 'Maine', 'ME'),
    record('Portlaoise', 'Ireland', 'IE', 'Laois'),
    record('Paris', 'France', 'FR', 'Île-de-France'),
  ]);
  const found = (text: string) => cities.findFromCityStateProvince(text).map((city) => city.province);

  it.each([
    ['portland', ['Oregon', 'Maine']], // in the data set's order
    ['PORTLAND,or', ['Oregon']], // any case; the state code sits after the city
    ['Portland Maine', ['Maine']],
    ['port', ['Oregon', 'Maine', 'Laois']], // a word inside a name
    ['paris france', ['Île-de-France']],
    ['Portland  Oregon', ['Oregon']], // repeated blanks
    ['Portland Texas', []],
    ['', []],
    ['   ', []],
  ])('%j finds %j', (text, provinces) => {
    expect(found(text)).toEqual(provinces);
  });
});

describe('loadWorldCities', () => {
  it('loads the data set once; a request made while it loads waits for the same result', async () => {
    expect(loadedWorldCities()).toBeNull();
    const first = loadWorldCities();
    const second = loadWorldCities();
    expect(second).toBe(first);
    const cities = await first;
    expect(await loadWorldCities()).toBe(cities);
    expect(loadedWorldCities()).toBe(cities);

    expect(cities.records).toHaveLength(7329);
    expect(cities.records.filter((city) => city.state_ansi)).toHaveLength(777);
    expect(cities.records[0]).toMatchObject({ city: 'Qal eh-ye Now', iso2: 'AF', iso3: 'AFG', province: 'Badghis', timezone: 'Asia/Kabul' });
    expect(cities.findFromCityStateProvince('Zürich')).toEqual([
      expect.objectContaining({ city: 'Zürich', city_ascii: 'Zurich', country: 'Switzerland', iso2: 'CH', timezone: 'Europe/Zurich' }),
    ]);
    expect(cities.findFromCityStateProvince('Springfield').map((city) => city.iso2 + ' ' + city.state_ansi)).toEqual([
      'US OR', 'US MA', 'US OH', 'US IL', 'US MO',
    ]);
  });
});
