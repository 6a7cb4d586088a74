// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { cityKey, matchCanonicalVenue, pickByNameAndCity, tokens, type DirectoryReader } from './matchVenue';
import type { CanonicalVenue, ShowDateKey } from './venueRecord';

const venue = (id: string, name: string, city: string, country: string | null = null, google_place_id: string | null = null) =>
  ({ id, name, city, country, google_place_id }) as CanonicalVenue;

const directory = [
  venue('roundhouse', 'Roundhouse', 'London'),
  venue('o2-leeds', 'O2 Academy Leeds', 'Leeds'),
  venue('o2-brixton', 'O2 Academy Brixton London', 'london'),
  venue('uk-hall', 'Union Hall', 'Leeds', 'United Kingdom'),
  venue('placed', 'Somewhere Else', 'Paris', 'FR', 'place-123'),
];

const reader = (records: CanonicalVenue[]): DirectoryReader => ({
  byPlaceId: async (placeId) => records.filter((r) => r.google_place_id === placeId),
  all: async () => records,
});

describe('the match rule', () => {
  it.each<[string, ShowDateKey, string | null]>([
    ['a record whose words are all in the show date\'s name', { name: 'The Roundhouse, Camden', city: 'London' }, 'roundhouse'],
    ['not a record of another city', { name: 'O2 Academy Brixton', city: 'London', country: null }, 'o2-brixton'],
    ['a name of only its city and stop words', { name: 'The London', city: 'London' }, null],
    ['countries compared as stored', { name: 'Union Hall', city: 'Leeds', country: 'GB' }, null],
    ['the same country as stored', { name: 'Union Hall', city: 'Leeds', country: 'United Kingdom' }, 'uk-hall'],
    ['a place id whatever the name', { name: 'Totally Different', city: 'Berlin', google_place_id: 'place-123' }, 'placed'],
    ['no city', { name: 'Roundhouse', city: '' }, null],
    ['an unknown place id falls back to name and city', { name: 'Roundhouse', city: 'London', google_place_id: 'nope' }, 'roundhouse'],
  ])('%s', async (_, showDate, expected) => {
    expect((await matchCanonicalVenue(showDate, reader(directory)))?.id ?? null).toBe(expected);
  });

  it('does not match O2 Academy Brixton to O2 Academy Leeds', () => {
    expect(pickByNameAndCity({ name: 'O2 Academy Brixton', city: 'London' }, [directory[1]])).toBeNull();
  });

  it('answers the first candidate in store order', () => {
    const twins = [venue('first', 'Roundhouse', 'London'), venue('second', 'The Roundhouse', 'London')];
    expect(pickByNameAndCity({ name: 'Roundhouse', city: 'London' }, twins)?.id).toBe('first');
  });

  it('answers null when the store read fails', async () => {
    const failing: DirectoryReader = { byPlaceId: async () => [], all: async () => { throw new Error('offline'); } };
    expect(await matchCanonicalVenue({ name: 'Roundhouse', city: 'London' }, failing)).toBeNull();
  });

  it.each([
    ['The Roundhouse, Camden', ['roundhouse', 'camden']],
    ['Le Bataclan & Co.', ['bataclan', 'co']],
    ['  ', []],
  ])('tokens(%j)', (text, expected) => expect(tokens(text)).toEqual(expected));

  it.each([
    ['St. Albans', 'stalbans'],
    [' London ', 'london'],
  ])('cityKey(%j)', (text, expected) => expect(cityKey(text)).toBe(expected));
});
