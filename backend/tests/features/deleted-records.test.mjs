// The deletion log: a device learns which records were deleted since it last
// asked, only of rows it could read, and a replayed create of a deleted record
// is refused so that the delete stands.
// Runs alone: a cursor is the oldest transaction still open, so another file's transactions in flight can hold a
// cursor back behind the deletions its pruning test removes, and the cursor is then rightly refused.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { anonClient, joinByInvitation, signedInUser, uid } from './support/backend.mjs';
import { startExtraServer } from './support/extraServer.mjs';
import { ownerRows } from './support/ownerSql.mjs';

let owner;
let stranger;
let tourId;

async function deletedSince(user, table, after = null) {
  const answer = await user.client.rpc('deleted_since', { p_table: table, p_after: after });
  assert.equal(answer.error, null, answer.error?.message);
  assert.equal(typeof answer.data.cursor, 'string');
  return answer.data;
}

async function newDate(fields = {}) {
  const row = { id: uid('date'), tour_id: tourId, date: '2027-05-01', created_at: '2026-12-01T10:00:00.123Z', ...fields };
  const answer = await owner.client.from('tour_dates').insert(row);
  assert.equal(answer.error, null, answer.error?.message);
  return row;
}

async function remove(row) {
  const answer = await owner.client.from('tour_dates').delete().eq('id', row.id).select('id');
  assert.deepEqual(answer.data, [{ id: row.id }], answer.error?.message);
}

before(async () => {
  owner = await signedInUser('deletions-owner');
  stranger = await signedInUser('deletions-stranger');
  const artistId = uid('artist');
  assert.equal((await owner.client.from('artists').insert({ id: artistId, name: `Deletions ${artistId}`, owner_email: owner.email })).error, null);
  tourId = uid('tour');
  assert.equal((await owner.client.from('tours').insert({ id: tourId, name: 'Log run', artist_id: artistId })).error, null);
});

test('answers the rows deleted since the cursor to those who could read them, and to nobody else', async () => {
  const ownerStart = await deletedSince(owner, 'tour_dates');
  const strangerStart = await deletedSince(stranger, 'tour_dates');
  assert.deepEqual([ownerStart.ids, strangerStart.ids], [[], []]);
  const [gone, kept] = [await newDate(), await newDate()];
  await remove(gone);

  const seen = await deletedSince(owner, 'tour_dates', ownerStart.cursor);
  assert.ok(seen.ids.includes(gone.id), 'the owner learns of the deletion');
  assert.ok(!seen.ids.includes(kept.id));
  assert.ok(!(await deletedSince(stranger, 'tour_dates', strangerStart.cursor)).ids.includes(gone.id), 'a stranger learns nothing');
  assert.deepEqual((await deletedSince(owner, 'tour_dates', seen.cursor)).ids.filter((id) => id === gone.id), [], 'each deletion is answered once');
});

test('refuses a replayed create of a deleted record (410) but takes a new record that reuses its id', async () => {
  const row = await newDate();
  await remove(row);

  for (const write of [() => owner.client.from('tour_dates').insert(row), () => owner.client.from('tour_dates').upsert(row)]) {
    const replayed = await write();
    assert.equal(replayed.error?.code, 'PT410');
    assert.equal(replayed.status, 410);
  }
  assert.deepEqual((await owner.client.from('tour_dates').select('id').eq('id', row.id)).data, []);

  const reused = await owner.client.from('tour_dates').insert({ ...row, created_at: '2026-12-02T08:00:00.000Z' });
  assert.equal(reused.error, null, reused.error?.message);
});

test('is closed to anonymous callers and names a missing table', async () => {
  assert.notEqual((await anonClient().rpc('deleted_since', { p_table: 'tour_dates', p_after: null })).error, null);
  const missing = await owner.client.rpc('deleted_since', { p_table: 'no_such_table', p_after: null });
  assert.equal(missing.error?.code, '42P01');
});

test('answers the records deleted with their tour or artist (a cascade) to those who could read them, and to nobody else', async () => {
  const artistId = uid('artist');
  assert.equal((await owner.client.from('artists').insert({ id: artistId, name: `Cascade ${artistId}`, owner_email: owner.email })).error, null);
  const doomedTour = uid('tour');
  assert.equal((await owner.client.from('tours').insert({ id: doomedTour, name: 'Cancelled run', artist_id: artistId })).error, null);
  const member = { id: uid('member'), tour_id: doomedTour, invited_email: 'crew@example.test', tour_role: 'viewer' };
  assert.equal((await owner.client.from('tour_members').insert(member)).error, null);
  const tables = ['tours', 'tour_members'];
  const starts = {};
  for (const table of tables) {
    starts[table] = { owner: (await deletedSince(owner, table)).cursor, stranger: (await deletedSince(stranger, table)).cursor };
  }

  assert.deepEqual((await owner.client.from('tours').delete().eq('id', doomedTour).select('id')).data, [{ id: doomedTour }]);

  for (const [table, id] of [['tours', doomedTour], ['tour_members', member.id]]) {
    assert.ok((await deletedSince(owner, table, starts[table].owner)).ids.includes(id), `the owner learns that ${table} ${id} is gone`);
    assert.ok(!(await deletedSince(stranger, table, starts[table].stranger)).ids.includes(id), `a stranger learns nothing of ${table}`);
  }
});

test("keeps announcing a deleted tour to the artist's people after the artist is deleted too", async () => {
  const member = await signedInUser('deletions-member');
  const artistId = uid('artist');
  assert.equal((await owner.client.from('artists').insert({ id: artistId, name: `Later gone ${artistId}`, owner_email: owner.email })).error, null);
  await joinByInvitation(owner, member, 'artist_members', { id: uid('am'), artist_id: artistId, role: 'viewer' });
  const doomedTour = uid('tour');
  assert.equal((await owner.client.from('tours').insert({ id: doomedTour, name: 'Called off', artist_id: artistId })).error, null);
  const people = [['the owner', owner, true], ['a member of the artist', member, true], ['a stranger', stranger, false]];
  const starts = new Map();
  for (const [, user] of people) starts.set(user, (await deletedSince(user, 'tours')).cursor);

  assert.deepEqual((await owner.client.from('tours').delete().eq('id', doomedTour).select('id')).data, [{ id: doomedTour }]);
  assert.deepEqual((await owner.client.from('artists').delete().eq('id', artistId).select('id')).data, [{ id: artistId }]);

  for (const [who, user, told] of people) {
    const seen = await deletedSince(user, 'tours', starts.get(user));
    assert.equal(seen.ids.includes(doomedTour), told, `${who} ${told ? 'learns' : 'learns nothing'} of the tour`);
  }
});

test('prunes the log on a schedule and refuses a cursor older than what it pruned (410), not a newer one', async () => {
  const start = await deletedSince(owner, 'tour_dates');
  const [old, recent] = [await newDate(), await newDate()];
  await remove(old);
  const between = await deletedSince(owner, 'tour_dates');
  await remove(recent);
  // The first deletion happened longer ago than the log keeps deletions (eight weeks unless set otherwise).
  ownerRows("UPDATE tourvane_internal.deleted_records SET deleted_at = now() - interval '9 weeks' WHERE record_id = :'id'", { id: old.id });
  const logged = (id) => Number(ownerRows("SELECT count(*) FROM tourvane_internal.deleted_records WHERE record_id = :'id'", { id })[0][0]);

  const server = await startExtraServer({ TOURVANE_DELETION_LOG_PRUNE_SECONDS: '1' });
  try {
    for (let round = 0; round < 600 && logged(old.id) > 0; round += 1) await new Promise((resolve) => setTimeout(resolve, 50));
  } finally {
    await server.stop();
  }
  assert.equal(logged(old.id), 0, 'the old deletion was pruned');
  assert.equal(logged(recent.id), 1, 'the recent one is kept');

  const tooOld = await owner.client.rpc('deleted_since', { p_table: 'tour_dates', p_after: start.cursor });
  assert.equal(tooOld.error?.code, 'PT410');
  assert.equal(tooOld.status, 410);
  assert.match(tooOld.error?.message, /deletion_log_cursor_too_old/);
  assert.ok((await deletedSince(owner, 'tour_dates', between.cursor)).ids.includes(recent.id), 'a cursor after the pruned deletions still works');
});
