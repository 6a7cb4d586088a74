// Database sessions keep the answer of which tours a user reaches between
// requests. Every change of reach is seen by the very next request, on any of
// the server's pooled connections: a user is given access to a tour by each
// route there is, reads, loses it again and reads again.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { serviceClient, signedInUser, uid, joinByInvitation } from './support/backend.mjs';

// Enough reads at once to land on most of the server's pooled connections.
const READS_AT_ONCE = 24;

let alice;
let bob;
let artist;
let otherArtist;
let tour;
let day;

before(async () => {
  [alice, bob] = await Promise.all([signedInUser('alice'), signedInUser('bob')]);
  artist = uid('artist');
  otherArtist = uid('artist');
  tour = uid('tour');
  day = uid('day');
  const ok = async (request) => assert.equal((await request).error, null);
  await ok(alice.client.from('artists').insert([
    { id: artist, name: `Reach ${artist}`, owner_email: alice.email },
    { id: otherArtist, name: `Reach ${otherArtist}`, owner_email: alice.email },
  ]));
  await ok(alice.client.from('tours').insert({ id: tour, name: 'Reach tour', artist_id: artist }));
  await ok(alice.client.from('tour_dates').insert({ id: day, tour_id: tour, date: '2026-07-01' }));
});

// The ids Bob reads of a table's rows of the tour, asserted to be the same on every request.
async function bobReads(table) {
  const answers = await Promise.all(Array.from({ length: READS_AT_ONCE }, () =>
    bob.client.from(table).select('id').eq('tour_id', tour)));
  for (const { error } of answers) assert.equal(error, null);
  const seen = new Set(answers.map(({ data }) => data.map((row) => row.id).join(',')));
  assert.equal(seen.size, 1, `every request reads the same: ${[...seen].join(' | ')}`);
  return [...seen][0];
}

// Whether Bob reads the tour's show date.
async function bobSees() {
  return (await bobReads('tour_dates')) === day;
}

async function done(request) {
  const { error } = await request;
  assert.equal(error, null);
}

// Record ids are UUIDs: one per kind of row and tour, made on first use.
const rowIds = new Map();
const idOf = (kind) => {
  if (!rowIds.has(`${kind} ${tour}`)) rowIds.set(`${kind} ${tour}`, uid(kind));
  return rowIds.get(`${kind} ${tour}`);
};

const routes = [
  {
    name: 'a tour membership',
    grant: () => joinByInvitation(alice, bob, 'tour_members', { id: idOf('tm'), tour_id: tour, tour_role: 'viewer' }),
    revoke: () => done(alice.client.from('tour_members').delete().eq('id', idOf('tm'))),
  },
  {
    name: "a per-e-mail grant on the tour's artist",
    grant: () => done(alice.client.from('artist_permissions').insert({ id: idOf('ap'), artist_id: artist, user_email: bob.email.toUpperCase() })),
    revoke: () => done(alice.client.from('artist_permissions').delete().eq('id', idOf('ap'))),
  },
  {
    name: "the tour's assigned users",
    grant: () => done(alice.client.from('tours').update({ assigned_users: [` ${bob.email.toUpperCase()} `] }).eq('id', tour)),
    revoke: () => done(alice.client.from('tours').update({ assigned_users: [] }).eq('id', tour)),
  },
  {
    name: 'moving the tour to an artist the user belongs to',
    prepare: () => joinByInvitation(alice, bob, 'artist_members', { id: idOf('am'), artist_id: otherArtist, role: 'viewer' }),
    grant: () => done(alice.client.from('tours').update({ artist_id: otherArtist }).eq('id', tour)),
    revoke: () => done(alice.client.from('tours').update({ artist_id: artist }).eq('id', tour)),
    cleanUp: () => done(alice.client.from('artist_members').delete().eq('id', idOf('am'))),
  },
  {
    name: "administration of the tour's organisation",
    prepare: async () => {
      await done(serviceClient().from('organisations').insert({ id: idOf('org'), name: 'Reach organisation' }));
      await done(alice.client.from('tours').update({ organisation_id: idOf('org') }).eq('id', tour));
    },
    grant: () => done(serviceClient().from('organisation_members').insert({ id: idOf('om'), organisation_id: idOf('org'), user_id: bob.id, org_role: 'org_admin' })),
    revoke: () => done(serviceClient().from('organisation_members').delete().eq('id', idOf('om'))),
    cleanUp: () => done(alice.client.from('tours').update({ organisation_id: null }).eq('id', tour)),
  },
  {
    name: "ownership of the tour's artist",
    grant: () => done(alice.client.from('artists').update({ owner_email: bob.email }).eq('id', artist)),
    revoke: () => done(bob.client.from('artists').update({ owner_email: alice.email }).eq('id', artist)),
  },
  {
    // The super administrator flag is kept per database session as well.
    name: 'a super administrator row',
    grant: () => done(serviceClient().from('user_roles').insert({ id: idOf('sa'), email: bob.email.toUpperCase(), role: 'super_admin' })),
    revoke: () => done(serviceClient().from('user_roles').delete().eq('id', idOf('sa'))),
  },
  {
    name: 'the platform role "admin"',
    grant: () => done(serviceClient().from('profiles').update({ role: 'admin' }).eq('id', bob.id)),
    revoke: () => done(serviceClient().from('profiles').update({ role: 'user' }).eq('id', bob.id)),
  },
];

for (const route of routes) {
  test(`access through ${route.name} is seen at once, and so is its end`, async () => {
    await route.prepare?.();
    assert.equal(await bobSees(), false, 'before');
    await route.grant();
    assert.equal(await bobSees(), true, 'granted');
    await route.revoke();
    assert.equal(await bobSees(), false, 'revoked');
    await route.cleanUp?.();
  });
}

// The tours whose money a user reaches are kept per session and level as well:
// a viewer of the artist reads the tour's budget lines once a money module is
// granted on the membership, and no longer once it is taken away.
test('money reach through a module grant is seen at once, and so is its end', async () => {
  const member = idOf('am-money');
  const line = uid('line');
  await joinByInvitation(alice, bob, 'artist_members', { id: member, artist_id: artist, role: 'viewer' });
  await done(alice.client.from('budget_items').insert({ id: line, tour_id: tour, category: 'misc_expenses', description: 'Gaffer tape', total_cost: 12 }));
  assert.equal(await bobSees(), true, 'the viewer reads the show date');
  assert.equal(await bobReads('budget_items'), '', 'without a money module');
  await done(serviceClient().from('user_module_access').insert({ id: idOf('uma'), artist_member_id: member, module: 'budgeting' }));
  assert.equal(await bobReads('budget_items'), line, 'granted');
  await done(serviceClient().from('user_module_access').delete().eq('id', idOf('uma')));
  assert.equal(await bobReads('budget_items'), '', 'revoked');
  await done(alice.client.from('artist_members').delete().eq('id', member));
});
