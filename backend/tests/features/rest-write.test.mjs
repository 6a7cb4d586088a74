import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { backendUrl, joinByInvitation, must, publicKey, signedInUser, uid } from './support/backend.mjs';

let user;
let artistId;
let tourId;

before(async () => {
  user = await signedInUser('writer');
  artistId = uid('artist');
  assert.equal((await user.client.from('artists').insert({ id: artistId, name: `Writers ${artistId}`, owner_email: user.email })).error, null);
  tourId = uid('tour');
  assert.equal((await user.client.from('tours').insert({ id: tourId, name: 'Write tour', artist_id: artistId })).error, null);
});

test('insert one object or an array, minimal or with representation', async () => {
  const minimal = await user.client.from('income').insert({ id: uid('inc'), tour_id: tourId, amount: 10 });
  assert.equal(minimal.error, null);
  assert.equal(minimal.status, 201);
  assert.equal(minimal.data, null);

  const stamp = '2026-05-06T07:08:09.123Z';
  const rows = [
    { id: uid('inc'), tour_id: tourId, amount: 12.5, created_at: stamp, updated_at: stamp },
    { id: uid('inc'), tour_id: tourId, amount_gbp: 3 },
  ];
  const many = await user.client.from('income').insert(rows).select('id, amount, amount_gbp, created_at, updated_at');
  assert.equal(many.error, null);
  assert.equal(many.status, 201);
  assert.deepEqual(many.data.map((r) => r.id), rows.map((r) => r.id), 'client ids are kept, in order');
  assert.equal(many.data[0].amount, 12.5);
  assert.equal(many.data[1].amount, null, 'a key missing from one object is null');
  assert.equal(many.data[0].created_at, stamp, 'timestamps are stored as given');
  assert.equal(many.data[0].updated_at, stamp);
  assert.match(many.data[1].created_at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/, 'absent timestamps are defaulted');

  const single = await user.client.from('income').insert({ id: uid('inc'), tour_id: tourId, amount: 1 }).select().single();
  assert.equal(single.data.amount, 1);
});

test('upsert merges or ignores duplicates, on the primary key or on_conflict columns', async () => {
  const id = uid('inc');
  await user.client.from('income').insert({ id, tour_id: tourId, amount: 1, amount_gbp: 7 });
  const merged = await user.client.from('income').upsert({ id, tour_id: tourId, amount: 2 }).select('amount, amount_gbp').single();
  assert.deepEqual(merged.data, { amount: 2, amount_gbp: 7 }, 'columns not sent keep their value');
  const ignored = await user.client.from('income').upsert({ id, tour_id: tourId, amount: 3 }, { ignoreDuplicates: true }).select('amount');
  assert.deepEqual(ignored.data, []);
  const now = await user.client.from('income').select('amount').eq('id', id).single();
  assert.equal(now.data.amount, 2);

  // A member of the tour's artist (joined by invitation) may be named on its tours.
  const other = await signedInUser('member');
  const crewArtist = uid('artist');
  const crewTour = uid('tour');
  await must(user.client.from('artists').insert({ id: crewArtist, name: `Crew ${crewArtist}`, owner_email: user.email }), 'artist');
  await must(user.client.from('tours').insert({ id: crewTour, name: 'Crew tour', artist_id: crewArtist }), 'tour');
  await joinByInvitation(user, other, 'artist_members', { id: uid('am'), artist_id: crewArtist, role: 'viewer' });
  const first = await user.client.from('tour_members')
    .upsert({ id: uid('tm'), tour_id: crewTour, user_id: other.id, tour_role: 'viewer' }, { onConflict: 'tour_id,user_id' }).select('tour_role');
  assert.equal(first.error, null);
  const second = await user.client.from('tour_members')
    .upsert({ id: uid('tm'), tour_id: crewTour, user_id: other.id, tour_role: 'editor' }, { onConflict: 'tour_id,user_id' }).select('tour_role');
  assert.deepEqual(second.data, [{ tour_role: 'editor' }]);
  const count = await user.client.from('tour_members').select('id', { count: 'exact', head: true }).eq('tour_id', crewTour);
  assert.equal(count.count, 1);
});

test('update and delete follow their filters', async () => {
  const ids = [uid('inc'), uid('inc'), uid('inc')];
  await user.client.from('income').insert(ids.map((id, i) => ({ id, tour_id: tourId, amount: i, confidence_level: 50 })));
  const updated = await user.client.from('income').update({ confidence_level: 90 }).in('id', ids.slice(0, 2)).select('id, confidence_level');
  assert.equal(updated.error, null);
  assert.deepEqual(updated.data.map((r) => r.confidence_level), [90, 90]);
  const quiet = await user.client.from('income').update({ confidence_level: 10 }).eq('id', ids[2]);
  assert.equal(quiet.status, 204);
  const removed = await user.client.from('income').delete().eq('id', ids[0]).select('id');
  assert.deepEqual(removed.data, [{ id: ids[0] }]);
  const left = await user.client.from('income').select('id, confidence_level').in('id', ids).order('amount');
  assert.deepEqual(left.data, [{ id: ids[1], confidence_level: 90 }, { id: ids[2], confidence_level: 10 }]);

  // A limited delete removes only the first rows of its order; without an order it is refused.
  const limited = await user.client.from('income').delete().in('id', ids.slice(1)).order('amount', { ascending: false }).limit(1);
  assert.equal(limited.error, null);
  const unordered = await user.client.from('income').delete().eq('tour_id', tourId).limit(1);
  assert.equal(unordered.status, 400);
  assert.equal(unordered.error.code, 'PGRST109');
  const kept = await user.client.from('income').select('id').in('id', ids);
  assert.deepEqual(kept.data, [{ id: ids[1] }]);

  // Without a filter, a change of every row is refused.
  const unfiltered = await fetch(`${backendUrl}/rest/v1/income`, {
    method: 'DELETE', headers: { apikey: publicKey, authorization: `Bearer ${user.session.access_token}` },
  });
  assert.equal(unfiltered.status, 400);
  assert.equal((await unfiltered.json()).code, '21000');
});

test('write errors map to the codes the sync engine relies on', async () => {
  const id = uid('inc');
  await user.client.from('income').insert({ id, tour_id: tourId });
  const cases = [
    ['duplicate key', () => user.client.from('income').insert({ id, tour_id: tourId }), 409, '23505', /duplicate key value violates unique constraint/],
    ['foreign key', () => user.client.from('tours').insert({ id: uid('tour'), artist_id: 'missing', artist_name: `Writers ${artistId}` }), 409, '23503', /violates foreign key constraint/],
    ['not null', () => user.client.from('artist_members').insert({ id: uid('am'), artist_id: artistId, role: null }), 400, '23502', /violates not-null constraint/],
    ['unknown column', () => user.client.from('income').insert({ id: uid('inc'), tour_id: tourId, mystery: 1 }), 400, 'PGRST204', /^Could not find the 'mystery' column of 'income' in the schema cache$/],
    ['unknown table', () => user.client.from('nowhere').insert({ id: 'x' }), 404, 'PGRST205', /^Could not find the table 'public.nowhere' in the schema cache$/],
    ['bad json', () => fetch(`${backendUrl}/rest/v1/income`, { method: 'POST', headers: { apikey: publicKey, authorization: `Bearer ${user.session.access_token}`, 'content-type': 'application/json' }, body: '{nope' }).then(async (r) => ({ status: r.status, error: await r.json() })), 400, 'PGRST102', /invalid json/],
    ['bad number', () => user.client.from('income').insert({ id: uid('inc'), tour_id: tourId, amount: 'lots' }), 400, '22P02', /invalid input syntax/],
  ];
  for (const [label, run, status, code, message] of cases) {
    const { error, status: got } = await run();
    assert.equal(got, status, label);
    assert.equal(error.code, code, label);
    assert.match(error.message, message, label);
  }
});

test('remote procedures take named arguments by POST and GET', async () => {
  const post = await user.client.rpc('get_artist_member_profiles', { p_artist_id: artistId });
  assert.equal(post.error, null);
  assert.deepEqual(post.data, []);
  const get = await user.client.rpc('get_artist_member_profiles', { p_artist_id: artistId }, { get: true });
  assert.equal(get.error, null);
  const unknown = await user.client.rpc('no_such_procedure', { a: 1 });
  assert.equal(unknown.status, 404);
  assert.equal(unknown.error.code, 'PGRST202');
  const wrongArgs = await user.client.rpc('get_artist_member_profiles', { artist: artistId });
  assert.equal(wrongArgs.error.code, 'PGRST202');
});

test('a batch whose objects carry different keys uses column defaults for the missing ones', async () => {
  const rows = [
    { id: uid('n'), user_id: user.id, title: 'First', is_read: true },
    { id: uid('n'), user_id: user.id, title: 'Second' },
    { id: uid('n'), user_id: user.id, title: 'Third', link: null },
  ];
  const { data, error } = await user.client.from('notifications').insert(rows).select('title, is_read, link');
  assert.equal(error, null);
  assert.deepEqual(data, [
    { title: 'First', is_read: true, link: null },
    { title: 'Second', is_read: false, link: null },
    { title: 'Third', is_read: false, link: null },
  ]);
});
