// Travel plans and the route fields of show dates keep exactly what the client
// wrote and follow their tour's access; the member lookup answers one exact
// address to tour administrators only.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { serviceClient, signedInUser, uid } from './support/backend.mjs';

let owner;
let stranger;
let member;
let artistId;
let tourId;

before(async () => {
  [owner, stranger, member] = await Promise.all(['plans-owner', 'plans-stranger', 'plans-member'].map((tag) => signedInUser(tag)));
  artistId = uid('artist');
  tourId = uid('tour');
  assert.equal((await owner.client.from('artists').insert({ id: artistId, name: `Plans ${artistId}`, owner_email: owner.email })).error, null);
  assert.equal((await owner.client.from('tours').insert({ id: tourId, name: 'Plans tour', artist_id: artistId })).error, null);
});

test('travel plans, show-date route fields and leg types round-trip unchanged', async () => {
  const dateId = uid('date');
  assert.equal((await owner.client.from('tour_dates').insert({ id: dateId, tour_id: tourId, date: '2026-06-01' })).error, null);
  const cases = [
    ['travel_plans', { crew_name: 'Ann Lee', travel_method: 'flight', departs_from: 'LHR', arrives_to: 'JFK', departs_at: '2026-06-01T23:30',
      arrives_at: '2026-06-02T02:15', provider: 'British Airways', carrier_number: 'BA117', booking_ref: 'XY789Z', notes: 'Seat 14A → aisle' }],
    ['travel_plans', { crew_name: 'Bo', travel_method: 'train', departs_from: 'Paris', arrives_to: null, departs_at: '2026-06-03T08:05',
      arrives_at: null, provider: '', carrier_number: null, booking_ref: null, notes: null }],
    ['tour_dates', { date: '2026-06-01', name: 'O2 Academy', city: 'Leeds', country: 'GB', address: '55 Cookridge St, Leeds',
      latitude: 53.8008, longitude: -1.5491, day_type: 'show_day', order: 2, venue_name: 'O2 Academy', venue_city: 'Leeds' }],
    ['tour_dates', { date: '2026-06-02', name: 'TBC', city: 'TBC', address: null, latitude: null, longitude: -0.1278, order: 0.5 }],
    ['tourvane_travel_info', { venue_id: null, travel_type: 'flight' }],
    ['tourvane_travel_info', { venue_id: null, travel_type: null }],
  ];
  for (const [table, fields] of cases) {
    const row = { id: uid('row'), tour_id: tourId, ...fields };
    if ('venue_id' in row) row.venue_id = dateId;
    const inserted = await owner.client.from(table).insert(row).select().single();
    assert.equal(inserted.error, null, `${table}: ${inserted.error?.message}`);
    const read = await owner.client.from(table).select(Object.keys(row).map((k) => (k === 'order' ? '"order"' : k)).join(',')).eq('id', row.id).single();
    assert.equal(read.error, null, `${table}: ${read.error?.message}`);
    assert.deepEqual(read.data, row, table);
  }
});

test("a stranger can neither read nor change a tour's travel plans or show dates", async () => {
  const planId = uid('plan');
  const dateId = uid('date');
  assert.equal((await owner.client.from('travel_plans').insert({ id: planId, tour_id: tourId, crew_name: 'Ann', departs_at: '2026-06-01T10:00' })).error, null);
  assert.equal((await owner.client.from('tour_dates').insert({ id: dateId, tour_id: tourId, date: '2026-06-01', name: 'Hall' })).error, null);
  for (const [table, id, change] of [['travel_plans', planId, { crew_name: 'Mallory' }], ['tour_dates', dateId, { latitude: 1 }]]) {
    assert.deepEqual((await stranger.client.from(table).select('id').eq('id', id)).data, [], table);
    await stranger.client.from(table).update(change).eq('id', id);
    const kept = (await owner.client.from(table).select('*').eq('id', id).single()).data;
    assert.notDeepEqual(Object.fromEntries(Object.keys(change).map((k) => [k, kept[k]])), change, table);
    const foreign = await stranger.client.from(table).insert({ id: uid('row'), tour_id: tourId });
    assert.notEqual(foreign.error, null, `${table}: a stranger's insert is refused`);
  }
});

test('find_user_id_by_email: exact address only, trimmed and without case, to tour administrators', async () => {
  const find = (user, email) => user.client.rpc('find_user_id_by_email', { p_email: email });
  // Only the people an administrator works with are found: before joining the artist, the member
  // answers as an address without an account does.
  assert.deepEqual(await find(owner, member.email).then((a) => [a.data, a.error]), [null, null]);
  assert.equal((await serviceClient().from('artist_members').insert({ id: uid('am'), artist_id: artistId, user_id: member.id, role: 'viewer' })).error, null);
  const cases = [
    [`  ${member.email.toUpperCase()} `, member.id],
    [member.email, member.id],
    [member.email.replace('@', '%@'), null],
    [member.email.slice(0, 8) + '%', null],
    ['_' + member.email.slice(1), null],
    ['', null],
    [`nobody-${uid()}@example.test`, null],
  ];
  for (const [typed, expected] of cases) {
    const answer = await find(owner, typed);
    assert.equal(answer.error, null, typed);
    assert.equal(answer.data, expected, JSON.stringify(typed));
  }
  assert.match((await find(stranger, member.email)).error.message, /not_authorised/);

  // A tour viewer administers nothing; a tour member with the admin role does.
  const memberTour = uid('tour');
  assert.equal((await owner.client.from('tours').insert({ id: memberTour, name: 'Members tour', artist_id: artistId })).error, null);
  const row = { id: uid('tm'), tour_id: memberTour, user_id: stranger.id, tour_role: 'viewer' };
  assert.equal((await serviceClient().from('tour_members').insert(row)).error, null);
  assert.match((await find(stranger, member.email)).error.message, /not_authorised/);
  assert.equal((await serviceClient().from('tour_members').update({ tour_role: 'admin' }).eq('id', row.id)).error, null);
  assert.equal((await find(stranger, ` ${member.email} `)).data, member.id);
});
