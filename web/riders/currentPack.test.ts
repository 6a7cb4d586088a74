// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { currentPack } from './currentPack';

const artistPack = { id: 'a', is_current: false, tour_id: null, is_artist_default: true, created_at: '2026-05-01T10:00:00.000Z' };
const tourCopy = { id: 'b', is_current: false, tour_id: 't1', is_artist_default: false, created_at: '2026-05-01T10:05:00.000Z' };
const otherTourCopy = { id: 'c', is_current: false, tour_id: 't2', is_artist_default: false, created_at: '2026-05-01T10:06:00.000Z' };

describe('currentPack', () => {
  it.each([
    ['the artist page keeps the artist pack when a tour copy is listed first', [tourCopy, artistPack], null, 'a'],
    ['the artist page keeps the artist pack in either order', [artistPack, tourCopy, otherTourCopy], null, 'a'],
    ['a tour page shows that tour copy', [artistPack, otherTourCopy, tourCopy], 't1', 'b'],
    ['a tour page without its own copy falls back to the artist pack', [otherTourCopy, artistPack], 't1', 'a'],
    ['a pack marked current wins', [artistPack, { ...otherTourCopy, is_current: true }], null, 'c'],
    ['only tour copies: the oldest', [otherTourCopy, tourCopy], null, 'b'],
  ])('%s', (_name, packs, tourId, expected) => {
    expect(currentPack(packs, tourId)?.id).toBe(expected);
  });

  it('answers null without packs', () => {
    expect(currentPack([], null)).toBeNull();
  });
});
