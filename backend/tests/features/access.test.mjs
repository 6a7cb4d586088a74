import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { anonClient, serviceClient, signedInUser, uid } from './support/backend.mjs';

let alice;
let bob;
let aliceArtist;
let aliceTour;

before(async () => {
  [alice, bob] = await Promise.all([signedInUser('alice'), signedInUser('bob')]);
  aliceArtist = uid('artist');
  aliceTour = uid('tour');
  assert.equal((await alice.client.from('artists').insert({ id: aliceArtist, name: `Alice ${aliceArtist}`, owner_email: alice.email })).error, null);
  assert.equal((await alice.client.from('tours').insert({ id: aliceTour, name: 'Alice tour', artist_id: aliceArtist })).error, null);
  assert.equal((await alice.client.from('expenses').insert({ id: uid('exp'), tour_id: aliceTour, amount: 5 })).error, null);
});

test('anonymous callers see nothing and change nothing', async () => {
  const anon = anonClient();
  for (const table of ['artists', 'tours', 'profiles', 'expenses', 'tour_members', 'mail_outbox']) {
    const { data, error } = await anon.from(table).select('*');
    if (table === 'mail_outbox') assert.ok(error, 'the outbox is closed to request roles');
    else assert.deepEqual([data, error], [[], null], table);
  }
  const insert = await anon.from('artists').insert({ id: uid('artist'), name: 'Sneaky', owner_email: 'x@example.test' });
  assert.equal(insert.status, 401);
  assert.equal(insert.error.code, '42501');
  const rpc = await anon.rpc('get_artist_member_profiles', { p_artist_id: aliceArtist });
  assert.ok(rpc.error);
});

test("users cannot see or change each other's artists and tours", async () => {
  for (const table of ['artists', 'tours', 'expenses']) {
    const { data } = await bob.client.from(table).select('id').in(table === 'artists' ? 'id' : table === 'tours' ? 'id' : 'tour_id', [table === 'artists' ? aliceArtist : aliceTour]);
    assert.deepEqual(data, [], table);
  }
  const update = await bob.client.from('tours').update({ name: 'Hijacked' }).eq('id', aliceTour).select();
  assert.deepEqual(update.data, []);
  const remove = await bob.client.from('artists').delete().eq('id', aliceArtist).select();
  assert.deepEqual(remove.data, []);
  const addTour = await bob.client.from('tours').insert({ id: uid('tour'), name: 'Squat', artist_id: aliceArtist });
  assert.equal(addTour.error.code, '42501');
  const selfInvite = await bob.client.from('artist_members').insert({ id: uid('am'), artist_id: aliceArtist, user_id: bob.id, role: 'admin' });
  assert.equal(selfInvite.status, 403);
  const stolen = await bob.client.from('artists').insert({ id: uid('artist'), name: 'Fake', owner_email: alice.email });
  assert.equal(stolen.error.code, '42501', 'nobody creates an artist owned by someone else');
  const still = await alice.client.from('tours').select('name').eq('id', aliceTour).single();
  assert.equal(still.data.name, 'Alice tour');
  const profiles = await bob.client.from('profiles').select('id');
  assert.deepEqual(profiles.data.map((p) => p.id), [bob.id], 'only their own profile');
});

test('artist members see the artist, its tours and its members’ profiles; viewers cannot edit', async () => {
  const carol = await signedInUser('carol');
  const before = await carol.client.rpc('get_artist_member_profiles', { p_artist_id: aliceArtist });
  assert.equal(before.error.code, '42501');
  const invite = await alice.client.from('artist_members').insert({ id: uid('am'), artist_id: aliceArtist, invited_email: carol.email, role: 'viewer' }).select('id').single();
  assert.equal(invite.error, null);
  // Carol claims the invitation.
  const claim = await carol.client.from('artist_members').update({ user_id: carol.id, invited_email: null }).eq('invited_email', carol.email).is('user_id', null).select('role');
  assert.deepEqual(claim.data, [{ role: 'viewer' }]);

  const tours = await carol.client.from('tours').select('id').eq('artist_id', aliceArtist);
  assert.deepEqual(tours.data, [{ id: aliceTour }]);
  const expenses = await carol.client.from('expenses').select('amount').eq('tour_id', aliceTour);
  assert.deepEqual(expenses.data, [{ amount: 5 }]);
  const edit = await carol.client.from('tours').update({ name: 'Viewer edit' }).eq('id', aliceTour).select();
  assert.deepEqual(edit.data, [], 'viewers read only');
  const profiles = await carol.client.rpc('get_artist_member_profiles', { p_artist_id: aliceArtist });
  assert.deepEqual(profiles.data, [{ user_id: carol.id, email: carol.email, full_name: null }]);

  // Promoted to editor, Carol may edit the tour's rows.
  await alice.client.from('artist_members').update({ role: 'editor' }).eq('id', invite.data.id);
  const edited = await carol.client.from('tours').update({ name: 'Edited by Carol' }).eq('id', aliceTour).select('name');
  assert.deepEqual(edited.data, [{ name: 'Edited by Carol' }]);
  const promote = await carol.client.from('artist_members').update({ role: 'admin' }).eq('id', invite.data.id).select();
  assert.deepEqual(promote.data, [], 'editors cannot change memberships');
});

test('a tour member sees the tour without belonging to its artist', async () => {
  const dave = await signedInUser('dave');
  await alice.client.from('tour_members').insert({ id: uid('tm'), tour_id: aliceTour, user_id: dave.id, tour_role: 'commenter' });
  const { data } = await dave.client.from('tours').select('id').eq('id', aliceTour);
  assert.deepEqual(data, [{ id: aliceTour }]);
  const artists = await dave.client.from('artists').select('id').eq('id', aliceArtist);
  assert.deepEqual(artists.data, []);
});

test('users keep their profile but cannot raise their own role', async () => {
  const own = await bob.client.from('profiles').update({ full_name: 'Bob Builder', light_mode: true }).eq('id', bob.id).select('full_name, light_mode').single();
  assert.deepEqual(own.data, { full_name: 'Bob Builder', light_mode: true });
  const raise = await bob.client.from('profiles').update({ role: 'developer' }).eq('id', bob.id);
  assert.equal(raise.error.code, '42501');
  const upsert = await bob.client.from('profiles').upsert({ id: bob.id, email: bob.email, role: 'admin' }, { onConflict: 'id' });
  assert.equal(upsert.error.code, '42501');
  const other = await bob.client.from('profiles').update({ full_name: 'Mallory' }).eq('id', alice.id).select();
  assert.deepEqual(other.data, []);
});

test('a super administrator (user_roles) sees every artist', async () => {
  const eve = await signedInUser('eve');
  assert.deepEqual((await eve.client.from('artists').select('id').eq('id', aliceArtist)).data, []);
  assert.equal((await serviceClient().from('user_roles').insert({ id: uid('role'), email: eve.email.toUpperCase(), role: 'super_admin' })).error, null);
  assert.deepEqual((await eve.client.from('artists').select('id').eq('id', aliceArtist)).data, [{ id: aliceArtist }]);
  const ownRole = await eve.client.from('user_roles').select('role').ilike('email', eve.email);
  assert.deepEqual(ownRole.data, [{ role: 'super_admin' }]);
});
