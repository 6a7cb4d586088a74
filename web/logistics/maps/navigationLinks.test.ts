// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { NAVIGATION_APPS, navigationLink } from './navigationLinks';

describe('navigation links', () => {
  const position = { lat: 53.8, lng: -1.55 };
  it.each([
    ['google', 'https://www.google.com/maps/search/?api=1&query=55%20Cookridge%20St%2C%20Leeds'],
    ['waze', 'https://waze.com/ul?q=55%20Cookridge%20St%2C%20Leeds&navigate=yes'],
    ['apple', 'https://maps.apple.com/?q=55%20Cookridge%20St%2C%20Leeds'],
    ['tomtom', 'tomtomgo://x-callback-url/navigate?destination=53.8,-1.55&name=O2%20Academy'],
    [
      'uber',
      'https://m.uber.com/ul/?action=setPickup&pickup=my_location&dropoff[latitude]=53.8&dropoff[longitude]=-1.55&dropoff[formatted_address]=O2%20Academy',
    ],
    ['bolt', 'https://bolt.eu/en/rides/'],
  ] as const)('%s opens %s', (app, link) => {
    expect(navigationLink(app, '55 Cookridge St, Leeds', position, 'O2 Academy')).toBe(link);
  });

  it.each([
    ['uber', 'uber://?action=setPickup&pickup=my_location&dropoff[latitude]=53.8&dropoff[longitude]=-1.55&dropoff[formatted_address]=O2%20Academy'],
    ['bolt', 'bolt://'],
    ['google', 'https://www.google.com/maps/search/?api=1&query=55%20Cookridge%20St%2C%20Leeds'],
  ] as const)('inside the mobile shell %s opens %s', (app, link) => {
    expect(navigationLink(app, '55 Cookridge St, Leeds', position, 'O2 Academy', true)).toBe(link);
  });

  it('offers the six apps, the last three needing a position', () => {
    expect(NAVIGATION_APPS.map((entry) => [entry.label, entry.needsPosition])).toEqual([
      ['Google Maps', false],
      ['Waze', false],
      ['Apple Maps', false],
      ['TomTom', true],
      ['Uber', true],
      ['Bolt', true],
    ]);
  });
});
