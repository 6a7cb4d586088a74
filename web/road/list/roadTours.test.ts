// @vitest-environment node
import { expect, it } from 'vitest';
import type { TourLike } from '../../tours/rules/tourStatus';
import { artistCards, mayDeleteRoadTour, roadTours, type RoadViewer } from './roadTours';

const tours = [
  { id: 'linked', name: 'Linked', artist_name: 'The Band', status: 'planning' },
  { id: 'unlinked', name: 'Unlinked', artist_name: 'The Band', status: 'planning' },
  { id: 'binned', name: 'Binned', artist_name: 'The Band', status: 'deleted', deleted_at: '2026-07-01T00:00:00Z' },
  { id: 'archived', name: 'Archived', artist_name: 'The Band', status: 'archived' },
  { id: 'offer', name: 'Offer', artist_name: 'The Band', status: 'offer' },
  { id: 'assigned', name: 'Assigned', artist_name: 'Other Act', status: 'active', assigned_users: ['Crew@Example.test'] },
] as TourLike[];
const inputs = { tours, artists: [{ name: 'The Band', owner_email: 'owner@example.test' }], roadTourIds: new Set(['linked', 'offer', 'assigned']) };
const viewer = (change: Partial<RoadViewer>): RoadViewer => ({ email: 'me@example.test', admin: false, grantArtistNames: [], ...change });

it.each<[string, Partial<RoadViewer>, string[]]>([
  ['admin: every live tour, offers only as owner', { admin: true }, ['linked', 'unlinked', 'assigned']],
  ['the owner admin sees the offer', { admin: true, email: 'Owner@example.test' }, ['linked', 'unlinked', 'offer', 'assigned']],
  ['a grant: linked tours of the artist', { grantArtistNames: [' the band '] }, ['linked']],
  ['the holder of the artist\'s road module: its tours, linked or not', { grantArtistNames: ['The Band'], heldArtistNames: ['the band'] }, ['linked', 'unlinked']],
  ['an assigned user', { email: 'crew@example.test' }, ['assigned']],
  ['nobody', {}, []],
])('%s', (_name, change, ids) => {
  expect(roadTours(inputs, viewer(change)).map((t) => t.id)).toEqual(ids);
});

it('artist cards count tours and name the first three', () => {
  const many = ['A', 'B', 'C', 'D', 'E'].map((name, i) => ({ id: `t${i}`, name, artist_name: 'The Band' })) as TourLike[];
  expect(artistCards(many, ['Zed', 'The Band'], viewer({ admin: true }))).toEqual([
    { name: 'The Band', count: 5, countText: '5 tours', firstTours: ['A', 'B', 'C'], more: '+2 more' },
    { name: 'Zed', count: 0, countText: '0 tours', firstTours: [], more: null },
  ]);
  expect(artistCards(many.slice(0, 1), ['Zed', 'The Band'], viewer({ grantArtistNames: ['the band'] }))).toEqual([
    { name: 'The Band', count: 1, countText: '1 tour', firstTours: ['A'], more: null },
  ]);
});

it.each<[string, Partial<RoadViewer>, boolean]>([
  ['profile role admin', { admin: true }, true],
  ['an editor grant for the tour\'s artist, named loosely', { grantArtistNames: ['The Band'], editorArtistNames: [' the band '] }, true],
  ['an editor grant for another artist', { grantArtistNames: ['Other Act', 'The Band'], editorArtistNames: ['Other Act'] }, false],
  ['a viewer grant for the tour\'s artist', { grantArtistNames: ['The Band'] }, false],
])('the delete control: %s → %s', (_name, change, shown) => {
  expect(mayDeleteRoadTour(viewer(change), { artist_name: 'The Band' })).toBe(shown);
});

it('no delete control for a tour without an artist, whatever the grants', () => {
  expect(mayDeleteRoadTour(viewer({ editorArtistNames: [''] }), { artist_name: '' })).toBe(false);
});
