// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { countryName } from './countryNames';
import { guessCityCountry, locationOf } from './locationLine';

describe('guessCityCountry', () => {
  it.each([
    ['Torstr. 1, 10115 Berlin, Germany', 'Berlin', 'Germany'],
    ['London, 12345, UK', 'London', 'UK'],
    ['75001 Paris', 'Paris', ''],
    ['12345, UK', '', 'UK'],
    ['Main Street 5, Dublin, Ireland', 'Dublin', 'Ireland'],
    ["Somewhere St. John's", "Somewhere St. John's", ''],
    ['  ,  ', '', ''],
    ['', '', ''],
  ])('%j', (address, city, country) => {
    expect(guessCityCountry(address)).toEqual({ city, country });
  });
});

describe('locationOf', () => {
  const day = { city: 'Leeds', country: 'gb' };
  it.each([
    ['the first venue detail with an address', [{ address: 'Torstr. 1, 10115 Berlin, Germany' }], [{ address: 'Hotel 1, Paris, France' }], { city: 'Berlin', country: 'Germany' }],
    ['else the first stay', [{ phone: '1' }], [{ address: 'Hotel 1, Paris, France' }], { city: 'Paris', country: 'France' }],
    ['else the day, its country named', [], [], { city: 'Leeds', country: 'United Kingdom' }],
  ])('%s', (_label, details, stays, expected) => {
    expect(locationOf(day, details, stays)).toEqual(expected);
  });
  it('leaves a city of TBC out', () => {
    expect(locationOf({ city: 'TBC', country: 'XX' }, [], [])).toEqual({ city: '', country: 'XX' });
  });
  it.each([
    ['usa', 'United States'],
    ['CZ', 'Czech Republic'],
    ['Atlantis', 'Atlantis'],
  ])('country %s', (code, name) => expect(countryName(code)).toBe(name));
});
