// Day sheets and the personal calendar on the backend: the fields their pages
// write round-trip, schedule items shown to selected users reach only those
// users and the tour's editors, a deleted show date takes its day sheet with
// it, and the calendar feed answers a user's own dates through a link token
// that is stored only as its digest.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { anonClient, backendUrl, serviceClient, signedInUser, uid } from './support/backend.mjs';

let owner;
let stranger;
let listed;
let unlisted;
let editor;
let artist;
let tourId;

const ok = async (promise, what) => {
  const { data, error } = await promise;
  assert.equal(error, null, `${what}: ${error?.message}`);
  return data;
};

before(async () => {
  [owner, stranger, listed, unlisted, editor] = await Promise.all(
    ['ds-owner', 'ds-stranger', 'ds-listed', 'ds-unlisted', 'ds-editor'].map((tag) => signedInUser(tag)));
  artist = { id: uid('artist'), name: `Day sheets ${uid()}`, owner_email: owner.email };
  tourId = uid('tour');
  await ok(owner.client.from('artists').insert(artist), 'artist');
  await ok(owner.client.from('tours').insert({ id: tourId, name: 'Spring, "Live"; tour', artist_id: artist.id, artist_name: artist.name }), 'tour');
  await ok(serviceClient().from('tour_members').insert([
    { id: uid('tm'), tour_id: tourId, user_id: listed.id, tour_role: 'viewer' },
    { id: uid('tm'), tour_id: tourId, user_id: unlisted.id, tour_role: 'viewer' },
    { id: uid('tm'), tour_id: tourId, user_id: editor.id, tour_role: 'editor' },
  ]), 'members');
});

async function newDay(date = '2027-05-01') {
  const id = uid('date');
  await ok(owner.client.from('tour_dates').insert({ id, tour_id: tourId, date, name: 'TBC', city: 'TBC', day_type: 'show_day' }), 'day');
  return id;
}

test('personal events, day-type overrides, day titles, schedule items, stays and legs round-trip unchanged', async () => {
  const dayId = await newDay();
  const cases = [
    ['personal_events', { user_id: owner.id, title: 'Dentist', all_day: true, starts_at: '2025-03-02T23:00:00.000Z',
      ends_at: '2025-03-05T23:00:00.000Z', color: '#F97316', location: 'Leeds', notes: 'Bring card' }],
    ['personal_events', { user_id: owner.id, title: 'Call', all_day: false, starts_at: '2025-06-01T21:00:00.000Z',
      ends_at: null, color: '#3B82F6', location: null, notes: null }],
    ['day_type_overrides', { artist_id: artist.id, type_key: 'show_day', label: 'Gig', color_from: '#111111', color_to: null,
      color_from_hero: '#FED7AA', color_to_hero: '#FB923C', icon_name: 'Music' }],
    ['tour_dates', { tour_id: tourId, date: '2027-05-02', name: 'Festival stage', is_custom_day_title: true, city: 'Paris', country: 'FR' }],
    ['tourvane_schedule_items', { tour_id: tourId, venue_id: dayId, tour_date_id: dayId, title: 'Flight to Oslo', activity: 'Flight to Oslo',
      start_time: '22:00', time: '22:00', end_time: '01:30', date_offset: 'day_of', item_type: 'travel', travel_sub_type: 'flight',
      pickup_address: null, description: '<p>Gate <b>12</b></p>', estimated_duration_minutes: 210, departure_timezone: 'GMT',
      arrival_timezone: 'CET', custom_color: '#DC2626', visibility_mode: 'everyone', visible_user_ids: [] }],
    ['accommodations', { tour_id: tourId, venue_id: dayId, check_in_date: '2027-05-01', check_out_date: '2027-05-03',
      excluded_dates: '2027-05-02, 2027-05-04' }],
    ['tourvane_travel_info', { tour_id: tourId, venue_id: dayId, date: '2027-05-01', departure_time: '09:15', arrival_timezone: 'Europe/Oslo' }],
  ];
  for (const [table, fields] of cases) {
    const row = { id: uid('row'), ...fields };
    await ok(owner.client.from(table).insert(row), table);
    const read = await ok(owner.client.from(table).select(Object.keys(row).join(',')).eq('id', row.id).single(), table);
    assert.deepEqual(read, row, table);
  }
});

test("a stranger neither reads nor changes someone's personal events, day-type overrides or schedule items", async () => {
  const dayId = await newDay();
  const rows = [
    ['personal_events', { user_id: owner.id, title: 'Mine', starts_at: '2025-01-01T00:00:00.000Z' }, { title: 'Taken' }],
    ['day_type_overrides', { artist_id: artist.id, type_key: 'day_off', label: 'Rest' }, { label: 'Taken' }],
    ['tourvane_schedule_items', { tour_id: tourId, venue_id: dayId, title: 'Doors', start_time: '19:00' }, { title: 'Taken' }],
  ];
  for (const [table, fields, change] of rows) {
    const id = uid('row');
    await ok(owner.client.from(table).insert({ id, ...fields }), table);
    assert.deepEqual(await ok(stranger.client.from(table).select('id').eq('id', id), table), [], `${table}: read`);
    await stranger.client.from(table).update(change).eq('id', id);
    await stranger.client.from(table).delete().eq('id', id);
    const kept = await ok(owner.client.from(table).select('*').eq('id', id).single(), table);
    assert.notEqual(kept[Object.keys(change)[0]], 'Taken', `${table}: update refused`);
    const foreign = await stranger.client.from(table).insert({ id: uid('row'), ...fields });
    assert.notEqual(foreign.error, null, `${table}: a stranger's insert is refused`);
  }
});

test('a schedule item for selected users reaches the listed viewer and the editors, not an unlisted viewer', async () => {
  const dayId = await newDay();
  const items = {
    selected: { id: uid('item'), tour_id: tourId, venue_id: dayId, title: 'Private', visibility_mode: 'selected_users', visible_user_ids: [listed.id] },
    everyone: { id: uid('item'), tour_id: tourId, venue_id: dayId, title: 'Doors', visibility_mode: 'everyone', visible_user_ids: [] },
    unset: { id: uid('item'), tour_id: tourId, venue_id: dayId, title: 'Soundcheck' },
  };
  await ok(owner.client.from('tourvane_schedule_items').insert(Object.values(items)), 'items');
  const seen = async (user) => (await ok(user.client.from('tourvane_schedule_items').select('id').eq('venue_id', dayId), 'read'))
    .map((row) => row.id).sort();
  const all = Object.values(items).map((item) => item.id).sort();
  const cases = [
    ['owner', owner, all],
    ['tour editor', editor, all],
    ['listed viewer', listed, all],
    ['unlisted viewer', unlisted, [items.everyone.id, items.unset.id].sort()],
    ['stranger', stranger, []],
  ];
  for (const [who, user, expected] of cases) assert.deepEqual(await seen(user), expected, who);

  // Viewers read; editors write.
  const byViewer = await listed.client.from('tourvane_schedule_items').insert({ id: uid('item'), tour_id: tourId, venue_id: dayId, title: 'X' });
  assert.notEqual(byViewer.error, null, 'a viewer cannot add items');
  await ok(editor.client.from('tourvane_schedule_items').insert({ id: uid('item'), tour_id: tourId, venue_id: dayId, title: 'Curfew' }), 'editor adds');
});

test("deleting a show date removes its day sheet and leaves stays, money and other days alone", async () => {
  const dayId = await newDay('2027-06-01');
  const otherDay = await newDay('2027-06-02');
  const dayRecords = ['tourvane_schedule_items', 'tourvane_contacts', 'tourvane_tasks', 'tourvane_notes', 'tourvane_attachments',
    'tourvane_venue_details', 'guest_list_entries', 'guest_list_limits', 'tourvane_travel_info'];
  const ids = {};
  for (const table of dayRecords) {
    ids[table] = [uid('row'), uid('row'), uid('row')];
    // One attached by venue_id, one only by tour_date_id (hidden from most), one of another day.
    await ok(serviceClient().from(table).insert([
      { id: ids[table][0], tour_id: tourId, venue_id: dayId },
      { id: ids[table][1], tour_id: tourId, tour_date_id: dayId, ...(table === 'tourvane_schedule_items' ? { visibility_mode: 'selected_users', visible_user_ids: [listed.id] } : {}) },
      { id: ids[table][2], tour_id: tourId, venue_id: otherDay },
    ]), table);
  }
  const stayId = uid('stay');
  const expenseId = uid('expense');
  await ok(owner.client.from('accommodations').insert({ id: stayId, tour_id: tourId, venue_id: dayId, check_in_date: '2027-06-01', check_out_date: '2027-06-03' }), 'stay');
  await ok(owner.client.from('expenses').insert({ id: expenseId, tour_id: tourId, amount: 12.5 }), 'expense');

  await ok(owner.client.from('tour_dates').delete().eq('id', dayId), 'delete day');

  const service = serviceClient();
  for (const table of dayRecords) {
    const left = (await ok(service.from(table).select('id').in('id', ids[table]), table)).map((row) => row.id);
    assert.deepEqual(left, [ids[table][2]], `${table}: only the other day's record stays`);
  }
  assert.equal((await ok(service.from('accommodations').select('id').eq('id', stayId), 'stay')).length, 1);
  assert.equal((await ok(service.from('expenses').select('id').eq('id', expenseId), 'expense')).length, 1);
});

test('creating an artist under a taken name answers an error naming the unique name', async () => {
  const taken = await stranger.client.from('artists').insert({ id: uid('artist'), name: ` ${artist.name.toUpperCase()} `, owner_email: stranger.email });
  const refused = await stranger.client.from('artists').insert({ id: uid('artist'), name: artist.name, owner_email: stranger.email });
  for (const answer of [taken, refused]) {
    assert.notEqual(answer.error, null);
    assert.match(answer.error.message, /unique/i);
    assert.match(answer.error.message, /name/i);
  }
});

async function feedToken(user) {
  const answer = await user.client.functions.invoke('calendar-feed-token', { method: 'POST' });
  assert.equal(answer.error, null, answer.error?.message);
  return answer.data.token;
}

const feed = (token) => fetch(`${backendUrl}/calendar/${token}.ics`);

test('calendar-feed-token: signed-in only, a fresh url-safe token each time, stored only as its digest', async () => {
  const refused = await anonClient().functions.invoke('calendar-feed-token', { method: 'POST' });
  assert.equal(refused.error?.context?.status, 401);

  const first = await feedToken(owner);
  const second = await feedToken(owner);
  for (const token of [first, second]) assert.match(token, /^[A-Za-z0-9_-]{43,}$/, 'at least 256 bits, url-safe');
  assert.notEqual(first, second);

  const stored = await ok(serviceClient().from('calendar_feed_tokens').select('*').eq('user_id', owner.id), 'tokens');
  const digests = stored.map((row) => row.token_sha256);
  for (const token of [first, second]) {
    assert.ok(digests.includes(createHash('sha256').update(token).digest('hex')));
    assert.ok(!JSON.stringify(stored).includes(token), 'the token itself is not stored');
  }
  const asUser = await owner.client.from('calendar_feed_tokens').select('*');
  assert.ok(asUser.error || asUser.data.length === 0, 'no request role reads the tokens');

  // Earlier links keep working.
  assert.equal((await feed(first)).status, 200);
  assert.equal((await feed(second)).status, 200);
});

test("the feed holds the owner's dates and events, escaped, and nothing of another user", async () => {
  const dayId = uid('date');
  await ok(owner.client.from('tour_dates').insert({ id: dayId, tour_id: tourId, date: '2027-07-14', name: 'Olympia; Hall', city: 'Paris', country: 'FR' }), 'day');
  const binnedTour = uid('tour');
  await ok(owner.client.from('tours').insert({ id: binnedTour, name: 'Binned', artist_id: artist.id, deleted_at: '2027-01-01T00:00:00Z' }), 'binned');
  await ok(owner.client.from('tour_dates').insert({ id: uid('date'), tour_id: binnedTour, date: '2027-07-15', name: 'Binned day' }), 'binned day');
  await ok(owner.client.from('personal_events').insert({ id: uid('event'), user_id: owner.id, title: 'Holiday, long', all_day: true,
    starts_at: '2027-03-02T23:00:00.000Z', ends_at: '2027-03-05T23:00:00.000Z' }), 'event');
  await ok(stranger.client.from('personal_events').insert({ id: uid('event'), user_id: stranger.id, title: 'Stranger secret', all_day: true,
    starts_at: '2027-03-03T00:00:00.000Z' }), 'other event');

  const response = await feed(await feedToken(owner));
  assert.equal(response.status, 200);
  assert.match(response.headers.get('content-type'), /^text\/calendar/);
  const body = await response.text();
  const unfolded = body.replace(/\r\n[ \t]/g, '');
  assert.ok(body.includes('\r\n') && !/[^\r]\n/.test(body), 'CRLF line ends');
  assert.match(unfolded, new RegExp(`DTSTART;VALUE=DATE:20270714\r\nDTEND;VALUE=DATE:20270715\r\nSUMMARY:${artist.name} · Olympia\\\\; Hall\r\nLOCATION:Paris\\\\, FR`));
  assert.match(unfolded, /DTSTART;VALUE=DATE:20270303\r\nDTEND;VALUE=DATE:20270306\r\nSUMMARY:Holiday\\, long/);
  assert.ok(!unfolded.includes('Binned day'), 'binned tours are left out');
  assert.ok(!unfolded.includes('Stranger secret'), "another user's events are left out");

  const strangers = await (await feed(await feedToken(stranger))).text();
  assert.ok(strangers.includes('Stranger secret'));
  assert.ok(!strangers.includes('Olympia'), "the stranger's feed holds none of the owner's dates");
});

test('unknown or malformed feed links answer 404 and tokens never reach the log', async () => {
  const token = await feedToken(owner);
  for (const link of ['A'.repeat(43), `${token}x`, `${token}.ics.ics`, '..%2F..%2Fetc', token.slice(0, 10)]) {
    assert.equal((await feed(link)).status, 404, link);
  }
  const logFile = path.join(process.env.TOURVANE_ROOT ?? '.', '.local/backend/server.log');
  if (fs.existsSync(logFile)) assert.ok(!fs.readFileSync(logFile, 'utf8').includes(token), 'the token is not logged');
});
