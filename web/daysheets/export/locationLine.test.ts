import { describe, expect, it } from 'vitest';
import { countryName } from './countryNames';
import { guessCityCountry, locationOf, locationText, NO_VENUE_TEXT } from './locationLine';
import { daySheetInput, type DayLists } from './dayExportData';

const emptyLists: DayLists = { scheduleItems: [], notes: [], contacts: [], accommodations: [], travelInfo: [], guests: [], venueDetails: [] };
const context = { tourName: 'Trasa', artistName: 'Zespół', logo: null, productSiteUrl: '' };

describe('guessCityCountry', () => {
  it.each([
    ['Torstr. 1, 10115 Berlin, Germany', 'Berlin', 'Germany'],
    ['London, 12345, UK', 'London', 'UK'],
    ['75001 Paris', 'Paris', ''],
    ['12345, UK', '', 'UK'],
    ['Main Street 5, Dublin, Ireland', 'Dublin', 'Ireland'],
    ['ul. Ogrodowa 17, 91-065 Łódź', 'Łódź', ''],
    ['ul. Kilińskiego 1, 90-001 Łódź, Poland', 'Łódź', 'Poland'],
    ['Dam 1, 1012 AB Amsterdam', 'Amsterdam', ''],
    ["Somewhere St. John's", "Somewhere St. John's", ''],
    ['  ,  ', '', ''],
    ['', '', ''],
  ])('%j', (address, city, country) => {
    expect(guessCityCountry(address)).toEqual({ city, country });
  });
});

describe('locationOf', () => {
  const day = { city: 'Leeds', country: 'gb' };
  const hotel = [{ address: 'ul. Ogrodowa 17, 91-065 Łódź' }];
  it.each([
    ['the first venue detail with an address', { city: 'Leeds', country: 'gb' }, [{ phone: '1' }, { address: 'Torstr. 1, 10115 Berlin, Germany' }], { city: 'Berlin', country: 'Germany' }],
    ['a venue address without a country takes the day\'s', { city: 'Łódź', country: 'PL' }, [{ address: 'ul. Kilińskiego 1, 90-001 Łódź' }], { city: 'Łódź', country: 'Poland' }],
    ['else the day, its country named (never the hotel)', day, [], { city: 'Leeds', country: 'United Kingdom' }],
    ['a day with neither has no venue', { city: 'TBC', country: '' }, [], { city: '', country: '' }],
  ])('%s', (_label, place, details, expected) => {
    expect(locationOf(place, details)).toEqual(expected);
  });
  it('a hotel\'s address is never the venue\'s location', () => {
    const withHotel = daySheetInput({ id: 'd1', name: 'Wytwórnia', date: '2026-12-18', city: 'TBC', country: '', day_type: 'show_day' }, { ...emptyLists, accommodations: hotel }, context);
    expect(withHotel.venue).toMatchObject({ city: NO_VENUE_TEXT, country: '' });
    expect(locationText(locationOf({ city: 'TBC' }, []))).toBe('No venue set for this day');
  });
  it('leaves a city of TBC out', () => {
    expect(locationOf({ city: 'TBC', country: 'XX' }, [])).toEqual({ city: '', country: 'XX' });
  });
  it.each([
    ['usa', 'United States'],
    ['CZ', 'Czech Republic'],
    ['Atlantis', 'Atlantis'],
  ])('country %s', (code, name) => expect(countryName(code)).toBe(name));
});
