// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { formatNearbyDistance, nearbyDirections, nearbyIsStale, NEARBY_CATEGORIES, placesOfCategory, type NearbyPlace } from './nearbyPlaces';

const place = (fields: Partial<NearbyPlace>): NearbyPlace => ({ id: 'p', name: 'Place', category: 'food', source: 'google', ...fields });

describe('nearby places', () => {
  it('offers the ten categories in display order', () => {
    expect(NEARBY_CATEGORIES.map((category) => category.key)).toEqual(['food', 'coffee', 'grocery', 'pharmacy', 'parking', 'atm', 'hospital', 'music_shop', 'laundry', 'train_station']);
  });

  it('lists users’ places first, then the nearest, places without a distance last', () => {
    const places = [
      place({ id: 'far', distance_m: 900 }),
      place({ id: 'none' }),
      place({ id: 'mine', source: 'user' }),
      place({ id: 'near', distance_m: 120 }),
      place({ id: 'coffee', category: 'coffee', distance_m: 5 }),
    ];
    expect(placesOfCategory(places, 'food').map((p) => p.id)).toEqual(['mine', 'near', 'far', 'none']);
  });

  it.each([
    [950, '950m'],
    [1234, '1.2km'],
    [1000, '1.0km'],
  ])('%i m reads %s', (metres, text) => {
    expect(formatNearbyDistance(metres)).toBe(text);
  });

  it.each([
    [null, true],
    ['2026-06-01T00:00:00Z', false],
    ['2026-05-01T00:00:00Z', true],
  ])('fetched at %s is stale: %s', (fetchedAt, stale) => {
    expect(nearbyIsStale(fetchedAt, new Date('2026-06-10T00:00:00Z'))).toBe(stale);
  });

  it.each([
    [
      place({ id: 'g1', lat: 53.8, lng: -1.55 }),
      { latitude: 53.79, longitude: -1.54 },
      'https://www.google.com/maps/dir/?api=1&destination=53.8%2C-1.55&destination_place_id=g1&origin=53.79%2C-1.54',
      'https://maps.apple.com/?daddr=53.8%2C-1.55&q=Place&dirflg=d',
      'https://waze.com/ul?ll=53.8%2C-1.55&navigate=yes',
    ],
    [
      place({ id: 'u1', source: 'user', name: 'Late Café', address: 'Corner of X' }),
      null,
      'https://www.google.com/maps/dir/?api=1&destination=Late+Caf%C3%A9+Corner+of+X',
      'https://maps.apple.com/?q=Late+Caf%C3%A9+Corner+of+X',
      'https://waze.com/ul?q=Late+Caf%C3%A9+Corner+of+X',
    ],
  ])('directions to %j', (target, venue, google, apple, waze) => {
    expect(nearbyDirections(target, venue)).toEqual({ google, apple, waze });
  });
});
