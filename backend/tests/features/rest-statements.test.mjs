// The server keeps the statements it sends prepared on each database
// connection. Requests of one shape must still see their own values and
// their own caller's rows, after failures and after the connection's
// prepared statements are dropped and made again.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { signedInUser, uid } from './support/backend.mjs';

let alice;
let bob;
let artistId;

before(async () => {
  [alice, bob] = await Promise.all([signedInUser('stmt-alice'), signedInUser('stmt-bob')]);
  artistId = uid('artist');
  assert.equal((await alice.client.from('artists').insert({ id: artistId, name: `Stmt ${artistId}`, owner_email: alice.email })).error, null);
});

test('one request shape answers each caller with their own rows and values', async () => {
  const ids = Array.from({ length: 5 }, () => uid('tour'));
  assert.equal((await alice.client.from('tours').insert(ids.map((id, i) => ({ id, name: `T${i}`, artist_id: artistId })))).error, null);
  for (let round = 0; round < 3; round++) {
    for (const [i, id] of ids.entries()) {
      const [mine, theirs] = await Promise.all([
        alice.client.from('tours').select('id,name').eq('id', id),
        bob.client.from('tours').select('id,name').eq('id', id),
      ]);
      assert.deepEqual(mine.data, [{ id, name: `T${i}` }]);
      assert.deepEqual(theirs.data, [], 'the same statement run for another user sees nothing of Alice');
    }
  }
});

test('a failed request leaves the shape usable: bad value, duplicate key, then success', async () => {
  const id = uid('note');
  const bad = await alice.client.from('notifications').insert({ id, user_id: alice.id, is_read: 'not-a-boolean' });
  assert.equal(bad.error?.code, '22P02');
  const good = await alice.client.from('notifications').insert({ id, user_id: alice.id, is_read: false }).select('id,is_read');
  assert.deepEqual([good.error, good.data], [null, [{ id, is_read: false }]]);
  const duplicate = await alice.client.from('notifications').insert({ id, user_id: alice.id, is_read: true }).select('id,is_read');
  assert.equal(duplicate.error?.code, '23505');
  const next = uid('note');
  const again = await alice.client.from('notifications').insert({ id: next, user_id: alice.id, is_read: true }).select('id,is_read');
  assert.deepEqual([again.error, again.data], [null, [{ id: next, is_read: true }]]);
});

test('many request shapes in a row stay correct when a connection starts its statements afresh', async () => {
  const id = uid('tour');
  assert.equal((await alice.client.from('tours').insert({ id, name: 'Shapes', artist_id: artistId })).error, null);
  // Each alias makes a different SQL text; more texts than one connection keeps.
  for (let i = 0; i < 300; i++) {
    const { data, error } = await alice.client.from('tours').select(`id,label${i}:name`).eq('id', id);
    assert.equal(error, null);
    assert.deepEqual(data, [{ id, [`label${i}`]: 'Shapes' }]);
  }
  assert.deepEqual((await alice.client.from('tours').select('id,label0:name').eq('id', id)).data, [{ id, label0: 'Shapes' }]);
});
