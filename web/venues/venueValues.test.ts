// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { canonicalToVenueDetail, telHref, webHref, wholeNumber, withoutScheme } from './venueValues';
import type { CanonicalVenue } from './venueRecord';

describe('directory values', () => {
  it.each<[unknown, number | null]>([
    ['1,700', 1700], ['1 200', 1200], ['350', 350], [450, 450], ['about 300', null], ['12.5', null], ['', null], [null, null], [-3, null],
  ])('wholeNumber(%j) is %j', (value, expected) => expect(wholeNumber(value)).toBe(expected));

  it.each<[string | null, string | null]>([
    ['https://venue.example/specs', 'https://venue.example/specs'],
    ['http://venue.example', 'http://venue.example/'],
    ['www.venue.example', 'https://www.venue.example/'],
    ['javascript:alert(1)', null],
    ['JavaScript:alert(1)', null],
    ['data:text/html,hi', null],
    ['ftp://venue.example', null],
    ['not a link', null],
    [null, null],
  ])('webHref(%j) is %j', (value, expected) => expect(webHref(value)).toBe(expected));

  it.each<[string | null, string | null]>([
    ['+44 (0)20 7424 9991', 'tel:+4402074249991'],
    ['0113 244 3446', 'tel:01132443446'],
    ['call us', null],
    ['javascript:1', 'tel:1'],
  ])('telHref(%j) is %j', (value, expected) => expect(telHref(value)).toBe(expected));

  it('shows addresses without their scheme', () => {
    expect(withoutScheme('https://www.roundhouse.org.uk/')).toBe('www.roundhouse.org.uk');
  });

  it('takes over only the present venue-detail facts, capacity as text', () => {
    const venue = { id: 'v', name: 'Roundhouse', capacity: 1700, venue_type: 'Arts venue', wifi_info: '', power_info: null, curfew: '23:00' } as unknown as CanonicalVenue;
    expect(canonicalToVenueDetail(venue)).toEqual({ capacity: '1700', venue_type: 'Arts venue' });
  });
});
