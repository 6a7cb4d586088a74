// Deleting a tour deletes what belongs to it, whoever deletes it and however: rows naming the tour, rows placed
// on its show dates or merchandise items, its own rider packs; an artist's rider pack linked to it stays with the
// artist, unlinked. Those who could read the records learn of each deletion from the deletion log. Rows left
// behind by tours deleted before this held are removed, and announced too.
// Runs alone: a deletion-log cursor is the oldest transaction still open, so another file's transactions in flight
// would hold back the deletions these tests wait for.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { joinByInvitation, must, serviceClient, signedInUser, uid } from './support/backend.mjs';
import { ownerRows } from './support/ownerSql.mjs';

let owner;
let member; // an editor of the artist, who reads the tour's show dates and day sheets
let stranger;
let artistId;

async function cursorOf(user, table) {
  return (await must(user.client.rpc('deleted_since', { p_table: table, p_after: null }), 'cursor')).cursor;
}

async function deletedSince(user, table, after) {
  return (await must(user.client.rpc('deleted_since', { p_table: table, p_after: after }), `deleted_since ${table}`)).ids;
}

async function serviceRow(table, id) {
  return (await must(serviceClient().from(table).select('*').eq('id', id), `${table} read`))[0] ?? null;
}

before(async () => {
  [owner, member, stranger] = await Promise.all(['tour-del-owner', 'tour-del-member', 'tour-del-stranger'].map((tag) => signedInUser(tag)));
  artistId = uid('artist');
  await must(owner.client.from('artists').insert({ id: artistId, name: `Tour deletion ${artistId}`, owner_email: owner.email }), 'artist');
  await joinByInvitation(owner, member, 'artist_members', { id: uid('am'), artist_id: artistId, role: 'editor' });
});

/** A tour with one record of each kind that belongs to it; answers the records by table. */
async function tourWithRecords() {
  const tour = { id: uid('tour'), name: 'Doomed run', artist_id: artistId };
  await must(owner.client.from('tours').insert(tour), 'tour');
  const date = { id: uid('date'), tour_id: tour.id, date: '2027-09-01' };
  const item = { id: uid('item'), tour_id: tour.id, name: 'Tour shirt' };
  // A pack of the tour alone (an artist's pack linked to the tour is made below).
  const ownPack = { id: uid('pack'), tour_id: tour.id, title: 'Tour rider' };
  const records = {
    tours: tour,
    tour_dates: date,
    tourvane_schedule_items: { id: uid('item'), tour_id: tour.id, tour_date_id: date.id, venue_id: date.id, title: 'Doors' },
    tourvane_notes: { id: uid('note'), tour_date_id: date.id, venue_id: date.id, content: 'Load in at the back' },
    expenses: { id: uid('exp'), tour_id: tour.id, amount: 80 },
    budgets: { id: uid('budget'), tour_id: tour.id, name: 'Default' },
    merch_items: item,
    merch_prices: { id: uid('price'), item_id: item.id, currency: 'GBP', amount: 25 },
    merch_stock_movements: { id: uid('move'), item_id: item.id, tour_date_id: date.id, delta: -2, reason: 'comp' },
    rider_packs: ownPack,
    rider_channels: { id: uid('channel'), rider_pack_id: ownPack.id, channel_number: 1, source_name: 'Kick' },
  };
  for (const [table, row] of Object.entries(records)) if (row !== tour) await must(owner.client.from(table).insert(row), table);
  const artistPack = { id: uid('pack'), artist_id: artistId, tour_id: tour.id, title: 'Artist rider' };
  await must(owner.client.from('rider_packs').insert(artistPack), 'artist pack');
  return { records, artistPack };
}

test("a tour deleted on its own takes every record of it along, and moves an artist's rider pack linked to it back to the artist", async () => {
  const { records, artistPack } = await tourWithRecords();
  const packBefore = await serviceRow('rider_packs', artistPack.id);

  // The tour row alone, as the bin and the artist page delete it.
  assert.deepEqual(await must(owner.client.from('tours').delete().eq('id', records.tours.id).select('id'), 'delete tour'), [{ id: records.tours.id }]);

  for (const [table, row] of Object.entries(records)) assert.equal(await serviceRow(table, row.id), null, `${table} went with the tour`);
  const pack = await serviceRow('rider_packs', artistPack.id);
  assert.equal(pack?.tour_id, null, 'the artist pack stays, unlinked');
  assert.ok(Date.parse(pack.updated_at) > Date.parse(packBefore.updated_at), 'as a new version, so devices take it');
});

test('tells those who could read the records of each one deleted with the tour, and nobody else', async () => {
  const { records } = await tourWithRecords();
  const tables = ['tours', 'tour_dates', 'tourvane_schedule_items', 'tourvane_notes', 'merch_items', 'merch_prices', 'rider_packs', 'rider_channels'];
  const people = [['the owner', owner, true], ['an editor of the artist', member, true], ['a stranger', stranger, false]];
  const cursors = new Map();
  for (const [, user] of people) for (const table of tables) cursors.set(`${user.email}/${table}`, await cursorOf(user, table));

  await must(owner.client.from('tours').delete().eq('id', records.tours.id), 'delete tour');

  for (const [who, user, told] of people) {
    for (const table of tables) {
      const ids = await deletedSince(user, table, cursors.get(`${user.email}/${table}`));
      assert.equal(ids.includes(records[table].id), told, `${who} ${told ? 'learns' : 'learns nothing'} of ${table}`);
    }
  }
});

test('no row can name a tour that is gone', async () => {
  const tables = ownerRows(`
SELECT c.relname, coalesce((SELECT confdeltype FROM pg_constraint k WHERE k.conrelid = c.oid AND k.contype = 'f'
                              AND k.confrelid = 'public.tours'::regclass AND k.conkey = ARRAY[a.attnum]), '-')
  FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace
 WHERE n.nspname = 'public' AND c.relkind = 'r' AND a.attname = 'tour_id' AND a.attnum > 0 AND NOT a.attisdropped
 ORDER BY 1`);
  assert.ok(tables.length > 50, `${tables.length} tables name a tour`);
  const expected = (table) => (table === 'rider_packs' ? 'n' : 'c');
  assert.deepEqual(tables.filter(([table, action]) => action !== expected(table)), [], 'tables whose tour_id does not go with the tour (c cascade, n set null)');

  const refused = await owner.client.from('tour_dates').insert({ id: uid('date'), tour_id: uid('tour'), date: '2027-01-01' });
  assert.notEqual(refused.error, null, 'a show date of no tour is refused');
  const asServer = await serviceClient().from('expenses').insert({ id: uid('exp'), tour_id: uid('tour'), amount: 1 });
  assert.equal(asServer.error?.code, '23503', 'even from the server');
});

test('removes the records of tours deleted before, and tells those who could read them', async () => {
  const { records, artistPack } = await tourWithRecords();
  const tourId = records.tours.id;
  // As a tour was deleted before its records went with it: the tour alone, logged, its rows left behind.
  ownerRows(`
BEGIN;
SET LOCAL session_replication_role = replica;
DELETE FROM public.tours WHERE id = :'tour';
INSERT INTO tourvane_internal.deleted_records (table_name, record_id, row_image)
VALUES ('tours', :'tour', jsonb_build_object('id', :'tour', 'artist_id', :'artist', 'created_at', now()));
COMMIT;`, { tour: tourId, artist: artistId });
  assert.notEqual(await serviceRow('tour_dates', records.tour_dates.id), null, 'left behind');
  const tables = ['tour_dates', 'tourvane_schedule_items', 'tourvane_notes', 'merch_items', 'merch_prices', 'merch_stock_movements'];
  const cursors = new Map();
  for (const table of tables) cursors.set(table, await cursorOf(member, table));

  const [[removed]] = ownerRows('SELECT tourvane_internal.remove_records_of_deleted_tours()');

  assert.ok(Number(removed) > 0, 'rows were removed');
  for (const [table, row] of Object.entries(records)) assert.equal(await serviceRow(table, row.id), null, `${table} left behind is gone`);
  assert.equal((await serviceRow('rider_packs', artistPack.id))?.tour_id, null, 'the artist pack is unlinked');
  for (const table of tables) {
    assert.ok((await deletedSince(member, table, cursors.get(table))).includes(records[table].id), `the artist's editor learns of ${table}`);
  }
});
