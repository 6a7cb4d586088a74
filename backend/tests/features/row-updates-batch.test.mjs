// apply_row_updates: a device's queued edits of one table in one call. Each row is written only at the
// version its edit was based on and answers its own outcome (a row not written answers how the caller reads it
// now, or that the caller reads none); the call runs as its caller, so row security decides exactly as for a
// plain update and read, and a refused row stops nothing else.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { must, serviceClient, signedInUser, uid } from './support/backend.mjs';

async function insert(client, table, row) {
  const { error } = await client.from(table).insert(row);
  if (error) throw new Error(`${table}: ${error.message}`);
  return row;
}

const at = (instant) => ({ from: instant, before: new Date(Date.parse(instant) + 1).toISOString() });
const T0 = '2026-05-01T10:00:00.000Z';

test('each row of a batch is written at its version or answers why not, as its caller may', async () => {
  const [owner, stranger] = await Promise.all([signedInUser('batch-owner'), signedInUser('batch-stranger')]);
  const artist = await insert(owner.client, 'artists', { id: uid(), name: `Batch ${uid()}`, owner_email: owner.email });
  const strangersArtist = await insert(stranger.client, 'artists', { id: uid(), name: `Batch ${uid()}`, owner_email: stranger.email });
  const tours = await Promise.all(['a', 'b', 'c', 'd', 'e'].map((name) =>
    insert(owner.client, 'tours', { id: uid(), name, artist_id: artist.id, updated_at: T0 })));
  const [a, b, c, d, e] = tours;
  const edited = (tour, fields) => ({ ...fields, updated_at: '2026-05-01T11:00:00.000Z', id: tour.id });

  const strangers = await stranger.client.rpc('apply_row_updates', {
    p_table: 'tours', p_rows: [{ id: a.id, changes: edited(a, { name: 'taken over' }), version: at(T0) }],
  });
  assert.equal(strangers.error, null);
  assert.deepEqual(strangers.data, [{ id: a.id, outcome: 'gone' }]);

  const { data, error } = await owner.client.rpc('apply_row_updates', {
    p_table: 'tours',
    p_rows: [
      { id: a.id, changes: edited(a, { name: 'A2' }), version: at(T0) },
      { id: b.id, changes: edited(b, { name: 'B2' }), version: at('2026-05-01T09:00:00.000Z') },
      { id: c.id, changes: edited(c, { artist_id: strangersArtist.id }), version: at(T0) },
      { id: d.id, changes: edited(d, { no_such_column: 1 }), version: at(T0) },
      { id: e.id, changes: edited(e, { name: 'E2' }) },
      { id: uid(), changes: { name: 'nobody' }, version: at(T0) },
    ],
  });
  assert.equal(error, null);
  const outcomes = data.map(({ outcome, code }) => (code ? `${outcome} ${code}` : outcome));
  assert.deepEqual(outcomes, ['updated', 'unchanged', 'refused 42501', 'refused 42703', 'updated', 'gone']);
  assert.equal(data[0].row.name, 'A2');
  assert.deepEqual([data[1].row.name, Date.parse(data[1].row.updated_at)], ['b', Date.parse(T0)]);
  assert.match(data[2].message, /managers of both artists/);

  const { data: stored } = await serviceClient().from('tours').select('id, name, artist_id').in('id', tours.map((t) => t.id));
  const byId = new Map(stored.map((row) => [row.id, row]));
  assert.deepEqual(tours.map((t) => byId.get(t.id).name), ['A2', 'b', 'c', 'd', 'E2']);
  assert.equal(byId.get(c.id).artist_id, artist.id);
});

test('a row not written answers the row as its caller reads it, also where the rows of a change go one by one', async () => {
  const [owner, viewer] = await Promise.all([signedInUser('batch-current'), signedInUser('batch-viewer')]);
  const artist = await insert(owner.client, 'artists', { id: uid(), name: `Batch ${uid()}`, owner_email: owner.email });
  const other = await insert(owner.client, 'artists', { id: uid(), name: `Batch ${uid()}`, owner_email: owner.email });
  const later = '2026-05-01T10:30:00.000Z';
  const [moved, behind] = await Promise.all([
    insert(owner.client, 'tours', { id: uid(), name: 'moved', artist_id: artist.id, updated_at: T0 }),
    insert(owner.client, 'tours', { id: uid(), name: 'behind', artist_id: artist.id, updated_at: later }),
  ]);
  await must(serviceClient().from('tour_members').insert({ id: uid(), tour_id: behind.id, user_id: viewer.id, tour_role: 'viewer' }), 'a viewer of one tour');
  // One change of columns for every row: a row the backend refuses sends the whole group one by one.
  const move = (tour, artistId, version) => ({ id: tour.id, changes: { artist_id: artistId, updated_at: '2026-05-01T11:00:00.000Z' }, version });
  const cases = [
    ['one statement for the set', owner, [move(moved, other.id, at(T0)), move(behind, other.id, at(T0)), move({ id: uid() }, other.id, at(T0))],
      ['updated', 'unchanged later', 'gone']],
    ['one by one after a refusal', owner, [move(moved, artist.id, at(T0)), move(behind, 'not an id', at(later)), move({ id: uid() }, artist.id, at(T0))],
      ['unchanged 2026-05-01T11:00:00.000Z', 'refused 42501', 'gone']],
  ];
  for (const [name, caller, rows, expected] of cases) {
    const { data, error } = await caller.client.rpc('apply_row_updates', { p_table: 'tours', p_rows: rows });
    assert.equal(error, null, name);
    const seen = data.map(({ outcome, code, row }) =>
      code ? `${outcome} ${code}` : outcome === 'unchanged' ? `unchanged ${Date.parse(row.updated_at) === Date.parse(later) ? 'later' : new Date(row.updated_at).toISOString()}` : outcome);
    assert.deepEqual(seen, expected, name);
    for (const answer of data.filter((one) => one.outcome === 'unchanged')) assert.equal(answer.row.id, answer.id, name);
  }
  // A row its caller reads but may not write answers it at the very version asked for; one it cannot read, gone.
  const viewers = await viewer.client.rpc('apply_row_updates', {
    p_table: 'tours', p_rows: [{ id: behind.id, changes: { name: 'not mine' }, version: at(later) }, { id: moved.id, changes: { name: 'not mine' } }],
  });
  assert.equal(viewers.error, null);
  assert.deepEqual(viewers.data.map(({ outcome, row }) => (row ? `${outcome} ${row.name}` : outcome)), ['unchanged behind', 'gone']);
});

test('only signed-in callers, and only tables of the public schema', async () => {
  const owner = await signedInUser('batch-tables');
  const missing = await owner.client.rpc('apply_row_updates', { p_table: 'no_such_table', p_rows: [] });
  assert.match(missing.error?.message ?? '', /Could not find the table/);
  const internal = await owner.client.rpc('apply_row_updates', { p_table: 'x; DROP TABLE public.tours', p_rows: [] });
  assert.ok(internal.error);
});
