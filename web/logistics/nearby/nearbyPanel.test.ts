// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { CanonicalVenue, ShowDateKey } from '../../venues/venueRecord';
import { NEARBY_TEXTS, nearbyHeader, nearbyMessage, shouldFetchFirst, shouldSeed, type SeedState } from './nearbyPanel';

const show: ShowDateKey = { id: 'd1', name: 'Corn Exchange', city: 'Leeds', country: 'GB', day_type: 'show_day' };
const venue = { id: 'v1', name: 'Corn Exchange', city: 'Leeds' } as CanonicalVenue;

describe('the Nearby panel', () => {
  it.each<[string, ShowDateKey | null, CanonicalVenue | null, SeedState, string | null]>([
    ['no show date yet', null, null, 'idle', NEARBY_TEXTS.preparing],
    ['a day named TBC', { ...show, name: 'TBC' }, null, 'idle', NEARBY_TEXTS.needsNameAndCity],
    ['a day without a city', { ...show, city: ' ' }, null, 'idle', NEARBY_TEXTS.needsNameAndCity],
    ['a travel day', { ...show, day_type: 'travel_day' }, null, 'idle', NEARBY_TEXTS.preparing],
    ['a show day being looked up', show, null, 'running', NEARBY_TEXTS.lookingUp],
    ['a show day the lookup did not find', show, null, 'failed', NEARBY_TEXTS.seedFailed],
    ['a show day with its directory venue', show, venue, 'idle', null],
    ['a day without a type counts as a show day', { ...show, day_type: null }, venue, 'idle', null],
  ])('%s', (_case, showDate, matched, seed, message) => {
    expect(nearbyMessage(showDate, matched, seed)).toBe(message);
  });

  it.each<[string, ShowDateKey, boolean, CanonicalVenue | null, SeedState, boolean]>([
    ['an unmatched show day', show, true, null, 'idle', true],
    ['before the match has answered', show, false, null, 'idle', false],
    ['a matched day', show, true, venue, 'idle', false],
    ['a seeding already tried', show, true, null, 'failed', false],
    ['a TBC city', { ...show, city: 'tbc' }, true, null, 'idle', false],
    ['a day off', { ...show, day_type: 'off_day' }, true, null, 'idle', false],
  ])('seeds %s: %s', (_case, showDate, answered, matched, seed, expected) => {
    expect(shouldSeed(showDate, answered, matched, seed)).toBe(expected);
  });

  it.each([
    [{ ...venue, nearby_places_fetched_at: null }, false, true],
    [{ ...venue, nearby_places_fetched_at: null }, true, false],
    [{ ...venue, nearby_places_fetched_at: '2026-06-01T10:00:00Z' }, false, false],
    [null, false, false],
  ])('fetches by itself only once, and only places never fetched (%#)', (matched, asked, expected) => {
    expect(shouldFetchFirst(matched as CanonicalVenue | null, asked)).toBe(expected);
  });

  it.each([
    [venue, true, 'Fetching nearby places…'],
    [{ ...venue, nearby_places_fetched_at: '2026-06-01T23:30:00-02:00' }, false, 'Nearby Corn Exchange · updated 2026-06-02'],
    [venue, false, 'Tap Refresh to load nearby places'],
  ])('header line %#', (matched, fetching, text) => {
    expect(nearbyHeader(matched as CanonicalVenue, fetching)).toBe(text);
  });
});
