// Who reads and writes a tour and its records: an artist's per-e-mail grant
// edits when its level is "editor" and only views otherwise; a profile with the
// platform role "admin" creates, edits, bins and deletes every tour; strangers
// reach nothing. A service read decides what really happened. Also: the show
// date fields round-trip unchanged.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { serviceClient, signedInUser, uid } from './support/backend.mjs';

const service = serviceClient();
let people;
let artist;

async function must(promise, what) {
  const { data, error } = await promise;
  if (error) throw new Error(`${what}: ${error.message}`);
  return data;
}

// A fresh tour of the artist with one record of each kind the rights cover.
async function freshTour(status = 'planning') {
  const tour = { id: uid('tour'), name: `Rights ${randomUUID()}`, artist_id: artist.id, artist_name: artist.name, status };
  await must(service.from('tours').insert(tour), 'tour');
  const records = {
    tour_dates: { id: uid('date'), tour_id: tour.id, date: '2027-06-01', name: 'Hall', city: 'Leeds' },
    travel_plans: { id: uid('plan'), tour_id: tour.id },
    income: { id: uid('income'), tour_id: tour.id, amount: 100 },
  };
  for (const [table, row] of Object.entries(records)) await must(service.from(table).insert(row), table);
  return { tour, records };
}

const stored = async (table, id) => (await must(service.from(table).select('*').eq('id', id).maybeSingle(), `read ${table}`));

before(async () => {
  const tags = ['owner', 'editor-grant', 'viewer-grant', 'platform-admin', 'stranger'];
  const users = await Promise.all(tags.map((tag) => signedInUser(`rights-${tag}`)));
  people = { owner: users[0], editorGrant: users[1], viewerGrant: users[2], platformAdmin: users[3], stranger: users[4] };
  artist = { id: uid('artist'), name: `Rights Artist ${randomUUID()}`, owner_email: people.owner.email };
  await must(service.from('artists').insert(artist), 'artist');
  await must(service.from('artist_permissions').insert([
    // Written as a person would type it: the level is read trimmed and without case.
    { id: uid('grant'), artist_id: artist.id, artist_name: artist.name, user_email: people.editorGrant.email.toUpperCase(), permission_level: ' Editor' },
    { id: uid('grant'), artist_id: artist.id, artist_name: artist.name, user_email: people.viewerGrant.email, permission_level: 'viewer' },
  ]), 'grants');
  await must(service.from('profiles').update({ role: 'admin' }).eq('id', people.platformAdmin.id), 'platform admin');
});

// who → [reads, edits the tour and its records, creates tours, deletes tours]
const RIGHTS = [
  ['owner', true, true, true, true],
  ['editorGrant', true, true, false, false],
  ['viewerGrant', true, false, false, false],
  ['platformAdmin', true, true, true, true],
  ['stranger', false, false, false, false],
];

for (const [who, reads, edits] of RIGHTS) {
  test(`${who}: reads the tour and its records: ${reads}; edits them: ${edits}`, async () => {
    const { tour, records } = await freshTour();
    const client = people[who].client;

    const readTour = await client.from('tours').select('id').eq('id', tour.id);
    assert.equal(readTour.data?.length === 1, reads, 'tour read');
    for (const [table, row] of Object.entries(records)) {
      const read = await client.from(table).select('id').eq('id', row.id);
      assert.equal(read.data?.length === 1, reads, `${table} read`);
    }

    await client.from('tours').update({ status: 'active' }).eq('id', tour.id);
    assert.equal((await stored('tours', tour.id)).status, edits ? 'active' : 'planning', 'status change');

    const stamp = '2030-01-02T03:04:05.678Z';
    const changes = { tour_dates: ['city', 'York'], travel_plans: ['updated_at', stamp], income: ['amount', 250] };
    for (const [table, [column, value]] of Object.entries(changes)) {
      await client.from(table).update({ [column]: value }).eq('id', records[table].id);
      assert.equal(String((await stored(table, records[table].id))[column]) === String(value), edits, `${table} update`);
    }

    const newDate = { id: uid('date'), tour_id: tour.id, date: '2027-06-02', name: 'TBC', city: 'TBC' };
    const inserted = await client.from('tour_dates').insert(newDate);
    assert.equal(!inserted.error, edits, 'show date insert');

    await client.from('travel_plans').delete().eq('id', records.travel_plans.id);
    assert.equal((await stored('travel_plans', records.travel_plans.id)) === null, edits, 'travel plan delete');
  });
}

for (const [who, , edits, creates, deletes] of RIGHTS) {
  test(`${who}: bins a tour: ${edits}; creates one: ${creates}; deletes one: ${deletes}`, async () => {
    const client = people[who].client;
    const { tour } = await freshTour();
    const deletedAt = new Date().toISOString();
    await client.from('tours').update({ status: 'deleted', deleted_at: deletedAt }).eq('id', tour.id);
    const binned = await stored('tours', tour.id);
    assert.equal(binned.status === 'deleted' && binned.deleted_at !== null, edits, 'move to bin');

    await client.from('tours').update({ status: 'planning', deleted_at: null }).eq('id', tour.id);
    if (edits) assert.equal((await stored('tours', tour.id)).status, 'planning', 'restore');

    const created = { id: uid('tour'), name: 'Created', artist_id: artist.id, artist_name: artist.name, status: 'planning' };
    const insert = await client.from('tours').insert(created);
    assert.equal(!insert.error, creates, 'create');

    await client.from('tours').delete().eq('id', tour.id);
    assert.equal((await stored('tours', tour.id)) === null, deletes, 'delete');
  });
}

test('a platform administrator does not gain rights over the artist record itself', async () => {
  await people.platformAdmin.client.from('artists').update({ logo_url: 'https://example.test/x.png' }).eq('id', artist.id);
  assert.equal((await stored('artists', artist.id)).logo_url ?? null, null);
});

test('show-date fields round-trip unchanged', async () => {
  const { tour } = await freshTour();
  const cases = [
    { name: 'O2 Academy', city: 'Leeds', country: 'GB', address: '55 Cookridge St, Leeds LS2 3AW', latitude: 53.8008, longitude: -1.5491,
      day_type: 'show_day', order: 2, venue_name: 'Old Name', venue_city: 'Old City' },
    { name: 'TBC', city: 'TBC', country: '', address: '', latitude: null, longitude: null, day_type: 'travel_day', order: 0, venue_name: null, venue_city: null },
    { name: 'Arena', city: 'Oslo', country: 'NO', latitude: 59.91273901, longitude: -10.7460924, order: 10.5 },
  ];
  for (const fields of cases) {
    const row = { id: uid('date'), tour_id: tour.id, date: '2027-06-01', ...fields };
    const columns = Object.keys(row).map((c) => (c === 'order' ? '"order"' : c)).join(',');
    const inserted = await people.owner.client.from('tour_dates').insert(row).select(columns).single();
    assert.equal(inserted.error, null, inserted.error?.message);
    assert.deepEqual(inserted.data, row);
    const read = await service.from('tour_dates').select(columns).eq('id', row.id).single();
    assert.deepEqual(read.data, row);
  }
});
