// @vitest-environment node
import { expect, it } from 'vitest';
import { roadAccess, type RoadAccessInput } from './roadAccess';

const tour = { artist_name: 'The Band', assigned_users: ['Crew@Example.test'] };
const base: RoadAccessInput = { user: { email: 'me@example.test', role: 'user' }, tour, grants: [], membership: null, modules: [] };

it.each<[string, Partial<RoadAccessInput>, boolean, boolean]>([
  ['profile admin', { user: { email: 'a@x', role: 'admin' } }, true, true],
  ["an editor grant for the tour's artist", { grants: [{ artist_name: 'The Band', permission_level: 'editor' }] }, true, true],
  ['a viewer grant for the artist', { grants: [{ artist_name: 'The Band', permission_level: 'viewer' }] }, true, false],
  ['an editor grant for another artist edits nothing', { grants: [{ artist_name: 'Other Act', permission_level: 'editor' }] }, false, false],
  ['membership role admin', { membership: { id: 'm', role: 'admin' } }, true, true],
  ['a viewer with the road module', { membership: { id: 'm', role: 'viewer' }, modules: ['on_the_road'] }, true, false],
  ['an editor with the road module', { membership: { id: 'm', role: 'editor' }, modules: ['on_the_road'] }, true, true],
  ['a member with only the day sheets', { membership: { id: 'm', role: 'editor' }, modules: ['tourvane'] }, false, false],
  ['an assigned user', { user: { email: 'crew@example.test', role: 'user' } }, true, false],
  ['nobody', {}, false, false],
])('%s', (_name, change, canView, canEdit) => {
  expect(roadAccess({ ...base, ...change })).toEqual({ canView, canEdit });
});
