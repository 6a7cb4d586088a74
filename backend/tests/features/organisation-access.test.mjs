// Who reads and changes organisations and their memberships: creators (by id or by e-mail in any case),
// members (read only), organisation administrators (read and change, and see every membership), strangers
// (nothing).
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { serviceClient, signedInUser, uid } from './support/backend.mjs';

let creator;
let admin;
let member;
let stranger;
const byId = uid('org');
const byEmail = uid('org');
const memberships = { admin: uid('om'), member: uid('om') };

before(async () => {
  [creator, admin, member, stranger] = await Promise.all(['creator', 'orgadmin', 'member', 'stranger'].map((tag) => signedInUser(tag)));
  const service = serviceClient();
  const organisations = await service.from('organisations').insert([
    { id: byId, name: 'By id', created_by: creator.id },
    { id: byEmail, name: 'By e-mail', created_by: creator.email.toUpperCase() },
  ]);
  assert.equal(organisations.error, null);
  const members = await service.from('organisation_members').insert([
    { id: memberships.admin, organisation_id: byId, user_id: admin.id, org_role: 'org_admin' },
    { id: memberships.member, organisation_id: byId, user_id: member.id, org_role: 'member' },
  ]);
  assert.equal(members.error, null);
});

const ids = (rows) => (rows ?? []).map((row) => row.id).sort();

for (const [who, organisations, visibleMemberships] of [
  ['creator', [byId, byEmail].sort(), []],
  ['admin', [byId], Object.values(memberships).sort()],
  ['member', [byId], [memberships.member]],
  ['stranger', [], []],
]) {
  test(`${who} reads the organisations and memberships it may`, async () => {
    const client = { creator, admin, member, stranger }[who].client;
    const read = await client.from('organisations').select('id').in('id', [byId, byEmail]);
    assert.equal(read.error, null);
    assert.deepEqual(ids(read.data), organisations);
    const rows = await client.from('organisation_members').select('id').in('id', Object.values(memberships));
    assert.deepEqual(ids(rows.data), visibleMemberships);
  });
}

for (const [who, renames, addsMembers] of [
  ['creator', true, false],
  ['admin', true, true],
  ['member', false, false],
  ['stranger', false, false],
]) {
  test(`${who} ${renames ? 'renames' : 'cannot rename'} the organisation and ${addsMembers ? 'adds' : 'cannot add'} members`, async () => {
    const client = { creator, admin, member, stranger }[who].client;
    const renamed = await client.from('organisations').update({ name: `Renamed by ${who}` }).eq('id', byId).select('id');
    assert.deepEqual(ids(renamed.data), renames ? [byId] : []);
    const added = await client.from('organisation_members').insert({ id: uid('om'), organisation_id: byId, user_id: stranger.id, org_role: 'member' });
    if (addsMembers) assert.equal(added.error, null);
    else assert.equal(added.error?.code, '42501');
  });
}
