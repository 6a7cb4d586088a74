// Travel legs and stays follow their tour's access and the day sheets'
// visibility; the flight and directions look-ups answer the front end's fields
// from their providers (fakes on loopback) and name a missing provider.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';

import { anonClient, publicKey, signedInUser, uid, joinByInvitation } from './support/backend.mjs';
import { startExtraServer, startFakeProvider } from './support/extraServer.mjs';
import { objectAddress, readable } from './support/files.mjs';

let owner;
let editor;
let viewer;
let listed;
let stranger;
let tourId;
let dateId;
let flights;
let routes;
let extra;

const FLIGHTS = {
  BA117: {
    airline_name: 'British Airways',
    departure: { airport: 'LHR', city: 'London', country: 'UK', timezone: 'BST', time: '2026-06-10T10:00' },
    arrival: { airport: 'JFK', city: 'New York', country: 'USA', timezone: 'EDT', time: '2026-06-10T13:00' },
    duration_minutes: 480,
    timezone_difference: -5,
  },
  VS3: { departure: { airport: 'LHR', city: 'London', country: 'UK' }, arrival: { airport: 'JFK', city: 'New York' } },
};

before(async () => {
  [owner, editor, viewer, listed, stranger] = await Promise.all(
    ['legs-owner', 'legs-editor', 'legs-viewer', 'legs-listed', 'legs-stranger'].map((tag) => signedInUser(tag)));
  const artistId = uid('artist');
  tourId = uid('tour');
  dateId = uid('date');
  assert.equal((await owner.client.from('artists').insert({ id: artistId, name: `Legs ${artistId}`, owner_email: owner.email })).error, null);
  assert.equal((await owner.client.from('tours').insert({ id: tourId, name: 'Legs tour', artist_id: artistId })).error, null);
  assert.equal((await owner.client.from('tour_dates').insert({ id: dateId, tour_id: tourId, date: '2026-06-10' })).error, null);
  for (const [person, tour_role] of [[editor, 'editor'], [viewer, 'viewer'], [listed, 'viewer']]) {
    await joinByInvitation(owner, person, 'tour_members', { id: uid('tm'), tour_id: tourId, tour_role });
  }

  flights = await startFakeProvider((path, body) => {
    const flight = FLIGHTS[body?.flight_number];
    if (body?.flight_number === 'XX500') return { status: 500, body: { oops: true } };
    return flight ? { status: 200, body: flight } : { status: 404, body: { error: 'unknown' } };
  });
  routes = await startFakeProvider((path, body) => {
    if (body?.destination === 'Nowhere') return { status: 404, body: {} };
    return body?.mode === 'walking'
      ? { status: 200, body: { duration_seconds: 600, distance_meters: 820 } }
      : { status: 200, body: { duration_seconds: 240, distance_meters: 790 } };
  });
  extra = await startExtraServer({
    TOURVANE_FLIGHT_PROVIDER_URL: flights.url,
    TOURVANE_FLIGHT_PROVIDER_KEY: 'flight-key',
    TOURVANE_ROUTING_PROVIDER_URL: routes.url,
    TOURVANE_ROUTING_PROVIDER_KEY: 'routing-key',
  });
});

after(async () => {
  await extra?.stop();
  await flights?.stop();
  await routes?.stop();
});

const sees = async (user, table, id) => ((await user.client.from(table).select('id').eq('id', id)).data ?? []).length === 1;

const TABLES = [
  ['tourvane_travel_info', { travel_type: 'flight', origin_name: 'LHR' }],
  ['accommodations', { property_name: 'Hotel Nord', check_in_date: '2026-06-10', check_out_date: '2026-06-13' }],
];

for (const [table, fields] of TABLES) {
  test(`${table}: viewers read rows for everyone, listed users and editors read selected rows, strangers nothing`, async () => {
    const rows = {
      everyone: { visibility_mode: 'everyone', visible_user_ids: [] },
      empty: { visibility_mode: null, visible_user_ids: null },
      selected: { visibility_mode: 'selected_users', visible_user_ids: [listed.id] },
    };
    const ids = {};
    for (const [name, visibility] of Object.entries(rows)) {
      ids[name] = uid(name);
      const inserted = await owner.client.from(table).insert({ id: ids[name], tour_id: tourId, venue_id: dateId, ...fields, ...visibility });
      assert.equal(inserted.error, null, `${name}: ${inserted.error?.message}`);
    }
    const expected = [
      // who, everyone, empty, selected
      ['owner', owner, true, true, true],
      ['editor', editor, true, true, true],
      ['viewer', viewer, true, true, false],
      ['listed viewer', listed, true, true, true],
      ['stranger', stranger, false, false, false],
    ];
    for (const [who, user, ...wanted] of expected) {
      const seen = await Promise.all(['everyone', 'empty', 'selected'].map((name) => sees(user, table, ids[name])));
      assert.deepEqual(seen, wanted, who);
    }
  });

  test(`${table}: editors write, viewers and strangers cannot, and being the creator opens nothing`, async () => {
    const id = uid('row');
    assert.equal((await editor.client.from(table).insert({ id, tour_id: tourId, venue_id: dateId, ...fields })).error, null);
    for (const [who, user] of [['viewer', viewer], ['stranger', stranger]]) {
      const changed = await user.client.from(table).update({ booking_reference: 'MALLORY' }).eq('id', id).select();
      assert.deepEqual(changed.data ?? [], [], who);
      const removed = await user.client.from(table).delete().eq('id', id).select();
      assert.deepEqual(removed.data ?? [], [], who);
      const planted = await user.client.from(table).insert({ id: uid('row'), tour_id: tourId, venue_id: dateId, ...fields });
      assert.equal(planted.error?.code, '42501', who);
    }
    const edited = await editor.client.from(table).update({ booking_reference: 'ABC123' }).eq('id', id).select('booking_reference');
    assert.deepEqual(edited.data, [{ booking_reference: 'ABC123' }]);

    // A row naming no tour or show date is nobody's, not its creator's.
    const loose = await stranger.client.from(table).insert({ id: uid('loose'), ...fields });
    assert.equal(loose.error?.code, '42501');
  });
}

async function invoke(name, body, session) {
  const response = await fetch(`${extra.url}/functions/v1/${name}`, {
    method: 'POST',
    headers: { apikey: publicKey, 'Content-Type': 'application/json', ...(session ? { Authorization: `Bearer ${session.access_token}` } : {}) },
    body: JSON.stringify(body),
  });
  return { status: response.status, body: await response.json() };
}

test('flight-lookup answers the schedule, a route without times, or "Flight not found"', async () => {
  const found = await invoke('flight-lookup', { flight_number: ' ba 117 ', date: '2026-06-10' }, owner.session);
  assert.equal(found.status, 200, JSON.stringify(found.body));
  assert.deepEqual(found.body, {
    status: 'found', airline_name: 'British Airways',
    departure_airport: 'LHR', departure_city: 'London', departure_country: 'UK', departure_timezone: 'BST', departure_time: '2026-06-10T10:00',
    arrival_airport: 'JFK', arrival_city: 'New York', arrival_country: 'USA', arrival_timezone: 'EDT', arrival_time: '2026-06-10T13:00',
    duration_minutes: 480, timezone_difference: -5,
  });
  const request = flights.requests.at(-1);
  assert.deepEqual([request.path, request.authorization, request.body], ['/v1/flight', 'Bearer flight-key', { flight_number: 'BA117', date: '2026-06-10' }]);

  const routeOnly = await invoke('flight-lookup', { flight_number: 'VS3', date: '2026-06-10' }, owner.session);
  assert.equal(routeOnly.body.status, 'route_only');
  assert.deepEqual([routeOnly.body.departure_airport, routeOnly.body.departure_city, routeOnly.body.departure_time, routeOnly.body.arrival_country],
    ['LHR', 'London', null, null]);

  const unknown = await invoke('flight-lookup', { flight_number: 'ZZ999', date: '2026-06-10' }, owner.session);
  assert.deepEqual([unknown.status, unknown.body], [200, { status: 'not_found', message: 'Flight not found' }]);
});

test('google-directions answers minutes and kilometres per mode, and 404 without a route', async () => {
  const driving = await invoke('google-directions', { origin: 'Hotel Nord, Oslo', destination: 'Rockefeller, Oslo' }, owner.session);
  assert.deepEqual([driving.status, driving.body], [200, { duration_minutes: 4, distance_km: 0.8 }]);
  assert.deepEqual(routes.requests.at(-1).body, { origin: 'Hotel Nord, Oslo', destination: 'Rockefeller, Oslo', mode: 'driving' });
  assert.equal(routes.requests.at(-1).path, '/v1/directions');
  assert.equal(routes.requests.at(-1).authorization, 'Bearer routing-key');

  const walking = await invoke('google-directions', { origin: 'Hotel Nord, Oslo', destination: 'Rockefeller, Oslo', mode: 'walking' }, owner.session);
  assert.deepEqual(walking.body, { duration_minutes: 10, distance_km: 0.8 });

  const none = await invoke('google-directions', { origin: 'Oslo', destination: 'Nowhere' }, owner.session);
  assert.deepEqual([none.status, none.body.error], [404, 'No route found']);
});

test('both look-ups refuse anonymous callers, bad requests and failing providers with clear errors', async () => {
  const cases = [
    ['flight-lookup', { flight_number: 'BA117', date: '2026-06-10' }, null, 401],
    ['google-directions', { origin: 'a', destination: 'b' }, null, 401],
    ['flight-lookup', { flight_number: '  ', date: '2026-06-10' }, owner.session, 400],
    ['flight-lookup', { flight_number: 'BA117', date: '10/06/2026' }, owner.session, 400],
    ['google-directions', { origin: '', destination: 'b' }, owner.session, 400],
    ['google-directions', { origin: 'a', destination: 'b', mode: 'flying' }, owner.session, 400],
    ['flight-lookup', { flight_number: 'XX500', date: '2026-06-10' }, owner.session, 502],
  ];
  for (const [name, body, session, status] of cases) {
    const answer = await invoke(name, body, session);
    assert.equal(answer.status, status, `${name} ${JSON.stringify(body)}: ${JSON.stringify(answer.body)}`);
    assert.equal(typeof answer.body.error, 'string');
  }
});

test('without their providers both look-ups answer 503 naming the setting', async () => {
  const client = anonClient();
  const { data } = await client.auth.signInWithPassword({ email: owner.email, password: owner.password });
  assert.ok(data.session);
  const expectations = [
    ['flight-lookup', { flight_number: 'BA117', date: '2026-06-10' }, /TOURVANE_FLIGHT_PROVIDER_URL/],
    ['google-directions', { origin: 'a', destination: 'b', mode: 'walking' }, /TOURVANE_ROUTING_PROVIDER_URL/],
  ];
  for (const [name, body, setting] of expectations) {
    const { error } = await client.functions.invoke(name, { body });
    assert.equal(error?.context?.status, 503, name);
    assert.match((await error.context.json()).error, setting);
  }
});

test('a travel document is opened by those who may read its leg, and by nobody else', async () => {
  const files = { everyone: `receipts/${Date.now()}-ticket-${uid('f')}.pdf`, selected: `receipts/${Date.now()}-ticket-${uid('f')}.pdf` };
  for (const path of Object.values(files)) {
    const stored = await editor.client.storage.from('uploads').upload(path, Buffer.from(`bytes of ${path}`), { contentType: 'application/pdf' });
    assert.equal(stored.error, null, stored.error?.message);
  }
  const legs = [
    { id: uid('leg'), file_url: objectAddress(files.everyone), visibility_mode: 'everyone', visible_user_ids: [] },
    { id: uid('leg'), file_url: objectAddress(files.selected), visibility_mode: 'selected_users', visible_user_ids: [listed.id] },
  ];
  const inserted = await editor.client.from('tourvane_travel_info').insert(legs.map((leg) => ({ ...leg, tour_id: tourId, venue_id: dateId, file_name: 'ticket.pdf' })));
  assert.equal(inserted.error, null, inserted.error?.message);
  const expected = [
    // who, the leg for everyone, the leg for a listed user
    ['owner', owner, [true, true], [true, true]],
    ['viewer', viewer, [true, true], [false, false]],
    ['listed viewer', listed, [true, true], [true, true]],
    ['stranger', stranger, [false, false], [false, false]],
  ];
  for (const [who, user, everyone, selected] of expected) {
    assert.deepEqual(await readable(user, files.everyone), everyone, `${who}: the leg for everyone`);
    assert.deepEqual(await readable(user, files.selected), selected, `${who}: the leg for a listed user`);
  }
});
