// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { hasRidersAccess, listedArtists, riderPermission, type RiderAccessFacts } from './riderAccess';

const none: RiderAccessFacts = { grants: [], artists: [], memberships: [], moduleGrants: [] };
const user = { id: 'u', email: 'me@x.test', role: 'user' };
const artist = { id: 'a1', name: 'Nova', owner_email: 'boss@x.test' };

describe('opening the module', () => {
  it.each([
    ['no grant at all', user, none, false],
    ['profile role admin', { ...user, role: 'admin' }, none, true],
    ['a grant without a module list', user, { ...none, grants: [{ artist_id: 'a1' }] }, true],
    ['a grant listing riders', user, { ...none, grants: [{ allowed_modules: ['riders'] }] }, true],
    ['a grant for other modules', user, { ...none, grants: [{ allowed_modules: ['budgeting'] }] }, false],
    ['an owner', user, { ...none, artists: [{ id: 'a', owner_email: 'ME@x.test' }] }, true],
    ['an artist admin', user, { ...none, memberships: [{ id: 'm', role: 'admin' }] }, true],
    ['a viewer with the riders module', user, { ...none, memberships: [{ id: 'm', role: 'viewer' }], moduleGrants: [{ artist_member_id: 'm', module: 'riders' }] }, true],
    ['a viewer with another module', user, { ...none, memberships: [{ id: 'm', role: 'viewer' }], moduleGrants: [{ artist_member_id: 'm', module: 'merch' }] }, false],
  ])('%s', (_name, who, facts, allowed) => {
    expect(hasRidersAccess(who, facts)).toBe(allowed);
  });
});

describe('editing a rider', () => {
  it.each([
    ['profile role admin', { ...user, role: 'admin' }, {}, 'editor'],
    ['the owner', { ...user, email: 'Boss@x.test' }, {}, 'editor'],
    ['an older editor grant', user, { grants: [{ artist_name: ' nova ', permission_level: 'editor' }] }, 'editor'],
    ['an older viewer grant', user, { grants: [{ artist_name: 'Nova', permission_level: 'viewer' }], memberships: [{ id: 'm', artist_id: 'a1', role: 'editor' }] }, 'viewer'],
    ['a member editor', user, { memberships: [{ id: 'm', artist_id: 'a1', role: 'editor' }] }, 'editor'],
    ['a member admin', user, { memberships: [{ id: 'm', artist_id: 'a1', role: 'admin' }] }, 'editor'],
    ['a member viewer', user, { memberships: [{ id: 'm', artist_id: 'a1', role: 'viewer' }] }, 'viewer'],
    ['a stranger', user, {}, 'viewer'],
  ])('%s', (_name, who, facts, permission) => {
    expect(riderPermission(who, artist, { grants: [], memberships: [], ...facts })).toBe(permission);
  });
});

it('lists owned, granted and joined artists; administrators see every one', () => {
  const all = [artist, { id: 'a2', name: 'Mine', owner_email: 'me@x.test' }, { id: 'a3', name: 'Joined' }, { id: 'a4', name: 'Other' }];
  const facts = { grants: [{ artist_name: 'nova' }], memberships: [{ id: 'm', artist_id: 'a3' }] };
  expect(listedArtists(user, all, facts).map((a) => a.id)).toEqual(['a1', 'a2', 'a3']);
  expect(listedArtists({ ...user, role: 'admin' }, all, { grants: [], memberships: [] })).toHaveLength(4);
});
