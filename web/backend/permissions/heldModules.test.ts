// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { heldArtistKeys, heldModuleGrants } from './heldModules';
import { ALL_MODULES } from './modules';

const artists = [
  { id: 'a-own', name: 'Own Band', owner_email: ' Me@X.test ' },
  { id: 'a-admin', name: 'Admin Band', owner_email: 'other@x.test' },
  { id: 'a-ticked', name: 'Ticked Band', owner_email: 'other@x.test' },
  { id: 'a-none', name: 'Unticked Band', owner_email: 'other@x.test' },
  { id: 'a-stranger', name: 'Stranger Band', owner_email: 'other@x.test' },
];
const members = [
  { id: 'm-admin', artist_id: 'a-admin', user_id: 'u1', role: 'admin' },
  { id: 'm-ticked', artist_id: 'a-ticked', user_id: 'u1', role: 'viewer' },
  { id: 'm-none', artist_id: 'a-none', user_id: 'u1', role: 'editor' },
  { id: 'm-else', artist_id: 'a-stranger', user_id: 'u2', role: 'admin' },
];
const moduleRows = [
  { artist_member_id: 'm-ticked', module: 'tourvane' },
  { artist_member_id: 'm-ticked', module: 'budgeting' },
  { artist_member_id: 'm-else', module: 'merch' },
];

describe('modules held through ownership and membership', () => {
  const held = heldModuleGrants({ email: 'me@x.test', userId: 'u1', artists, members, moduleRows });

  it.each([
    ['the owner holds every module without a membership', 'Own Band', [...ALL_MODULES], 'editor', 'owner'],
    ['an admin member holds every module without rows', 'Admin Band', [...ALL_MODULES], 'editor', 'membership'],
    ['a member holds the ticked modules', 'Ticked Band', ['tourvane', 'budgeting'], 'viewer', 'membership'],
  ])('%s', (_case, artist, modules, level, heldBy) => {
    const grant = held.find((row) => row.artist_name === artist);
    expect(grant).toMatchObject({ allowed_modules: modules, permission_level: level, held_by: heldBy, user_email: 'me@x.test' });
  });

  it('holds nothing through a membership without ticks or through another user’s membership', () => {
    expect(held.map((row) => row.artist_name).sort()).toEqual(['Admin Band', 'Own Band', 'Ticked Band']);
  });

  it('names the artists whose given module is held', () => {
    expect([...heldArtistKeys(held, 'budgeting')].sort()).toEqual(['admin band', 'own band', 'ticked band']);
    expect([...heldArtistKeys(held, 'merch')].sort()).toEqual(['admin band', 'own band']);
    // A stored grant is not "held": its tours still need the module link.
    expect([...heldArtistKeys([{ artist_name: 'Stored', allowed_modules: ['merch'] }], 'merch')]).toEqual([]);
  });
});
