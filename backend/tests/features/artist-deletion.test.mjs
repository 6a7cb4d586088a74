// Deleting an artist leaves its tours in place; they stay with those the tours
// themselves admit and never pass to a later artist of the same name.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { serviceClient, signedInUser, uid, must, joinByInvitation } from './support/backend.mjs';

let alice; // owner of the deleted artist
let carol; // member of the tour
let dave; // listed in the tour's assigned users
let mallory; // takes the name afterwards
let root; // super administrator
let name;
let tour;
let nameOnlyTour;
let artist;
// Rows the product writes with the artist's name alone (the crew tab, rider packs, quick budgets, per-e-mail grants).
let named;

before(async () => {
  [alice, carol, dave, mallory, root] = await Promise.all(['alice', 'carol', 'dave', 'mallory', 'root'].map((tag) => signedInUser(tag)));
  await must(serviceClient().from('user_roles').insert({ id: uid('role'), email: root.email, role: 'super_admin' }), 'super admin');
  name = `Gone ${uid('artist')}`;
  artist = uid('artist');
  tour = uid('tour');
  nameOnlyTour = uid('tour');
  await must(alice.client.from('artists').insert({ id: artist, name, owner_email: alice.email }), 'artist');
  await must(alice.client.from('tours').insert({ id: tour, name: 'Left tour', artist_id: artist, artist_name: name, assigned_users: [dave.email] }), 'tour');
  // A tour written with the artist's name alone is placed with that artist by the server.
  await must(alice.client.from('tours').insert({ id: nameOnlyTour, name: 'Named tour', artist_name: `  ${name.toUpperCase()} `, assigned_users: [dave.email] }), 'named tour');
  for (const id of [tour, nameOnlyTour]) {
    await joinByInvitation(alice, carol, 'tour_members', { id: uid('tm'), tour_id: id, tour_role: 'editor' });
    await must(alice.client.from('expenses').insert({ id: uid('exp'), tour_id: id, amount: 120 }), 'expense');
    await must(alice.client.from('tour_dates').insert({ id: uid('day'), tour_id: id, date: '2026-08-01', name: 'Show' }), 'date');
  }
  named = [
    ['crew_members', { id: uid('crew'), artist_name: name, crew_name: 'Sam Rigger', show_day_rate: 350, home_location: '1 Quiet Lane, Leeds' }],
    ['rider_packs', { id: uid('pack'), artist_name: name, title: 'Main rider' }],
    ['rapid_budgets', { id: uid('rapid'), artist_name: name, venue_name: 'Apollo', offer_amount: 5000 }],
    ['artist_permissions', { id: uid('grant'), artist_name: name, user_email: dave.email, permission_level: 'viewer' }],
  ];
  for (const [table, row] of named) await must(alice.client.from(table).insert(row), table);
  await must(alice.client.from('artists').delete().eq('id', artist), 'delete artist');
  await must(mallory.client.from('artists').insert({ id: uid('artist'), name, owner_email: mallory.email }), 'same name');
});

test('a tour named by its artist alone is placed with that artist', async () => {
  const rows = await must(serviceClient().from('tours').select('id, artist_id').in('id', [tour, nameOnlyTour]), 'read');
  assert.deepEqual(rows.map((row) => row.artist_id), [null, null], 'both lost their artist with it');
  const fresh = uid('tour');
  const mine = await must(mallory.client.from('artists').select('id').eq('name', name).single(), 'artist');
  await must(mallory.client.from('tours').insert({ id: fresh, name: 'New tour', artist_name: name }), 'new named tour');
  const placed = await must(serviceClient().from('tours').select('artist_id').eq('id', fresh).single(), 'placed');
  assert.equal(placed.artist_id, mine.id);
});

test("a deleted artist's tours and their records are reached by the tours' own people, never by the name's new owner", async () => {
  const cases = [
    // who, reads the tours, reads their dates, edits the tours, reads their money
    ['new artist of the same name', () => mallory, false, false, false, false],
    ['tour member (editor)', () => carol, true, true, true, false],
    ['assigned user', () => dave, true, true, false, true],
    ['former owner', () => alice, false, false, false, false],
    ['super administrator', () => root, true, true, true, true],
  ];
  for (const [who, actor, reads, readsDates, edits, readsMoney] of cases) {
    const { client } = actor();
    for (const id of [tour, nameOnlyTour]) {
      const seen = await client.from('tours').select('id').eq('id', id);
      assert.equal(seen.data.length, reads ? 1 : 0, `${who} reads the tour`);
      const dates = await client.from('tour_dates').select('id').eq('tour_id', id);
      assert.equal(dates.data.length, readsDates ? 1 : 0, `${who} reads its dates`);
      const money = await client.from('expenses').select('amount').eq('tour_id', id);
      assert.equal(money.data.length, readsMoney ? 1 : 0, `${who} reads its money`);
      const changed = await client.from('tours').update({ name: `Renamed by ${who}` }).eq('id', id).select('id');
      assert.equal((changed.data ?? []).length, edits ? 1 : 0, `${who} edits the tour`);
      const planted = await client.from('expenses').insert({ id: uid('exp'), tour_id: id, amount: 1 });
      if (!readsMoney) assert.ok(planted.error, `${who} adds no money to the tour`);
      if (who === 'super administrator') continue;
      const removed = await client.from('tours').delete().eq('id', id).select('id');
      assert.equal((removed.data ?? []).length, 0, `${who} deletes no tour`);
    }
  }
  const left = await must(serviceClient().from('tours').select('id').in('id', [tour, nameOnlyTour]), 'still there');
  assert.equal(left.length, 2, 'deleting the artist deleted no tour');
});

test('the new owner of the name cannot take a left tour over by moving or renaming', async () => {
  const mine = await must(mallory.client.from('artists').select('id').eq('name', name).single(), 'artist');
  const moved = await mallory.client.from('tours').update({ artist_id: mine.id }).eq('id', tour).select('id');
  assert.equal((moved.data ?? []).length, 0);
  // Renaming her artist renames her own tours only; the left ones keep their name and stay unplaced.
  const renamed = `${name} renamed`;
  await must(mallory.client.rpc('rename_artist', { p_artist_id: mine.id, p_new_name: renamed }), 'rename');
  const rows = await must(serviceClient().from('tours').select('artist_id, artist_name').in('id', [tour, nameOnlyTour]), 'read');
  assert.deepEqual(rows.map((row) => [row.artist_id, row.artist_name.trim().toLowerCase()]), [[null, name.toLowerCase()], [null, name.toLowerCase()]]);
  const seen = await mallory.client.from('tours').select('id').in('id', [tour, nameOnlyTour]);
  assert.deepEqual(seen.data, []);
});

test("rows named by the artist alone carry its id and stay out of reach of the name's new owner", async () => {
  for (const [table, row] of named) {
    const stored = await must(serviceClient().from(table).select('artist_id').eq('id', row.id).single(), `${table} stored`);
    assert.equal(stored.artist_id, artist, `${table} was placed with the artist of that name when written`);
    const seen = await mallory.client.from(table).select('*').eq('id', row.id);
    assert.deepEqual(seen.data ?? [], [], `the new owner of the name reads no ${table}`);
    const changed = await mallory.client.from(table).update({ artist_name: name }).eq('id', row.id).select('id');
    assert.deepEqual(changed.data ?? [], [], `the new owner of the name changes no ${table}`);
  }
  // A row written now with the name alone goes to the name's live artist, the new owner's.
  const mine = await must(mallory.client.from('artists').select('id, name').eq('owner_email', mallory.email).single(), 'artist');
  const crew = { id: uid('crew'), artist_name: ` ${mine.name.toUpperCase()}`, crew_name: 'New crew' };
  await must(mallory.client.from('crew_members').insert(crew), 'new crew');
  const placed = await must(serviceClient().from('crew_members').select('artist_id').eq('id', crew.id).single(), 'placed');
  assert.equal(placed.artist_id, mine.id);
  const rows = await must(alice.client.from('crew_members').select('id').in('id', [crew.id]), 'former owner');
  assert.deepEqual(rows, [], 'the former owner reads no crew of the new artist');
});
