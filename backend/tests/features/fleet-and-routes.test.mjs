// A tour's fleet and its legs' vehicle rows follow the tour's access (the
// rows of a leg take the leg's tour), being a row's creator opens nothing,
// the truck-route and map-settings functions check what they are given and
// answer from their providers (fakes on loopback) or name the missing one,
// and places users add to a venue are checked and capped.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';

import { publicKey, serviceClient, signedInUser, uid, joinByInvitation } from './support/backend.mjs';
import { startExtraServer, startFakeProvider } from './support/extraServer.mjs';

let owner;
let editor;
let viewer;
let stranger;
let tourId;
let otherTourId;
let legId;
let fleetId;
let routes;
let extra;
const service = serviceClient();

const ROUTE = { polyline: 'BFoz5xJ67i1B1B7PzIhaxL7Y', duration_seconds: 14700.4, distance_meters: 123456, warnings: [{ title: 'Low bridge', severity: 'critical', details: [{ cause: 'height' }] }] };

before(async () => {
  [owner, editor, viewer, stranger] = await Promise.all(['fleet-owner', 'fleet-editor', 'fleet-viewer', 'fleet-stranger'].map((tag) => signedInUser(tag)));
  const artistId = uid('artist');
  tourId = uid('tour');
  otherTourId = uid('tour');
  legId = uid('leg');
  fleetId = uid('fleet');
  assert.equal((await owner.client.from('artists').insert({ id: artistId, name: `Fleet ${artistId}`, owner_email: owner.email })).error, null);
  assert.equal((await owner.client.from('tours').insert([
    { id: tourId, name: 'Fleet tour', artist_id: artistId },
    { id: otherTourId, name: 'Other tour', artist_id: artistId },
  ])).error, null);
  for (const [person, tour_role] of [[editor, 'editor'], [viewer, 'viewer']]) {
    await joinByInvitation(owner, person, 'tour_members', { id: uid('tm'), tour_id: tourId, tour_role });
  }
  assert.equal((await editor.client.from('tourvane_travel_info').insert({ id: legId, tour_id: tourId, travel_type: 'gear_van', origin_name: 'Oslo' })).error, null);
  assert.equal((await editor.client.from('tour_fleet').insert({ id: fleetId, tour_id: tourId, artist_vehicle_id: 'v1', snapshot: { name: 'Van' } })).error, null);

  routes = await startFakeProvider((path, body) => {
    if (body?.destination?.address === 'Nowhere') return { status: 404, body: {} };
    return { status: 200, body: ROUTE };
  });
  extra = await startExtraServer({
    TOURVANE_ROUTING_PROVIDER_URL: routes.url,
    TOURVANE_ROUTING_PROVIDER_KEY: 'routing-key',
    TOURVANE_MAPS_PROVIDER_URL: 'http://127.0.0.1:9/tiles/{z}/{x}/{y}.png',
    TOURVANE_MAPS_PROVIDER_KEY: 'maps-key',
  });
});

after(async () => {
  await extra?.stop();
  await routes?.stop();
});

async function invoke(server, name, body, session) {
  const response = await fetch(`${server}/functions/v1/${name}`, {
    method: 'POST',
    headers: { apikey: publicKey, 'Content-Type': 'application/json', ...(session ? { Authorization: `Bearer ${session.access_token}` } : {}) },
    body: JSON.stringify(body),
  });
  return { status: response.status, body: await response.json() };
}

const sees = async (user, table, id) => ((await user.client.from(table).select('id').eq('id', id)).data ?? []).length === 1;

test('a leg vehicle row sent without a tour takes its leg’s tour: viewers read it, editors write it, strangers reach nothing', async () => {
  const rowId = uid('tlv');
  const inserted = await editor.client.from('travel_leg_vehicles').insert({ id: rowId, travel_info_id: legId, tour_fleet_id: fleetId, avoid_tolls: true });
  assert.equal(inserted.error, null, inserted.error?.message);
  const { data: stored } = await service.from('travel_leg_vehicles').select('*').eq('id', rowId).single();
  assert.equal(stored.tour_id, tourId);

  const expectations = [
    // who, reads, inserts, updates, deletes
    ['editor', editor, true, true, true],
    ['viewer', viewer, true, false, false],
    ['stranger', stranger, false, false, false],
  ];
  for (const [who, user, reads, inserts, writes] of expectations) {
    assert.equal(await sees(user, 'travel_leg_vehicles', rowId), reads, `${who} reads`);
    assert.equal(await sees(user, 'tour_fleet', fleetId), reads, `${who} reads the fleet`);
    const fresh = uid('tlv');
    const insert = await user.client.from('travel_leg_vehicles').insert({ id: fresh, travel_info_id: legId, tour_fleet_id: fleetId });
    assert.equal(!insert.error, inserts, `${who} inserts: ${insert.error?.message}`);
    await user.client.from('travel_leg_vehicles').update({ route_duration_sec: 999 }).eq('id', rowId);
    const { data: after } = await service.from('travel_leg_vehicles').select('route_duration_sec').eq('id', rowId).single();
    assert.equal(Number(after.route_duration_sec) === 999, writes, `${who} updates`);
    await service.from('travel_leg_vehicles').update({ route_duration_sec: null }).eq('id', rowId);
  }
  // A stranger naming their own tour on the row still lands in the leg's tour, which they cannot edit.
  const smuggled = await stranger.client.from('travel_leg_vehicles').insert({ id: uid('tlv'), travel_info_id: legId, tour_id: otherTourId });
  assert.notEqual(smuggled.error, null);
  await stranger.client.from('travel_leg_vehicles').delete().eq('id', rowId);
  await viewer.client.from('travel_leg_vehicles').delete().eq('id', rowId);
  assert.equal(await sees(editor, 'travel_leg_vehicles', rowId), true);
  assert.equal((await editor.client.from('travel_leg_vehicles').delete().eq('id', rowId)).error, null);
  assert.equal(await sees(editor, 'travel_leg_vehicles', rowId), false);
});

test('a leg vehicle row cannot pair a leg with a fleet vehicle of another tour', async () => {
  const foreignFleet = uid('fleet');
  assert.equal((await owner.client.from('tour_fleet').insert({ id: foreignFleet, tour_id: otherTourId, snapshot: {} })).error, null);
  const paired = await owner.client.from('travel_leg_vehicles').insert({ id: uid('tlv'), travel_info_id: legId, tour_fleet_id: foreignFleet });
  assert.match(paired.error?.message ?? '', /same tour/);
});

test('having created a fleet or library row opens nothing to someone who cannot edit there', async () => {
  const cases = [
    ['tour_fleet', { tour_id: null, artist_vehicle_id: 'v1', snapshot: {} }],
    ['artist_vehicles', { artist_id: null, name: 'My own van' }],
    ['tour_fleet', { tour_id: tourId, snapshot: {} }],
  ];
  for (const [table, fields] of cases) {
    const id = uid('row');
    const insert = await stranger.client.from(table).insert({ id, ...fields });
    assert.notEqual(insert.error, null, `${table} ${JSON.stringify(fields)}`);
  }
  const id = uid('row');
  assert.equal((await service.from('tour_fleet').insert({ id, tour_id: null, created_by: stranger.id, snapshot: {} })).error, null);
  assert.equal(await sees(stranger, 'tour_fleet', id), false);
});

test('here-route checks its request, then answers the provider’s route', async () => {
  const refused = [
    [{ origin: { lat: 'x', lng: 1 }, destination: { address: 'B' } }, 400],
    [{ origin: { address: '   ' }, destination: { address: 'B' } }, 400],
    [{ origin: { lat: 91, lng: 1 }, destination: { address: 'B' } }, 400],
    [{ destination: { address: 'B' } }, 400],
    [{ origin: { address: 'A' }, destination: { address: 'B' }, vehicle: { height_m: 'tall' } }, 400],
    [{ origin: { address: 'A' }, destination: { address: 'B' }, vehicle: { weight_t: -2 } }, 400],
    [{ origin: { address: 'A' }, destination: { address: 'Nowhere' } }, 404],
  ];
  for (const [body, status] of refused) {
    const answer = await invoke(extra.url, 'here-route', body, owner.session);
    assert.equal(answer.status, status, JSON.stringify(body));
    assert.equal(typeof answer.body.error, 'string');
  }
  assert.equal((await invoke(extra.url, 'here-route', { origin: { address: 'A' }, destination: { address: 'B' } }, null)).status, 401);

  const answer = await invoke(extra.url, 'here-route', {
    origin: { lat: 59.91, lng: 10.75 },
    destination: { address: 'Avenyn 1, Gothenburg' },
    vehicle: { type: 'artic', height_m: 4, width_m: null, weight_t: 40, axles: 5, has_trailer: true },
    avoidance: { tolls: true, motorways: false, ferries: 'yes' },
  }, owner.session);
  assert.equal(answer.status, 200, JSON.stringify(answer.body));
  assert.deepEqual(answer.body, { polyline: ROUTE.polyline, duration_sec: 14700, distance_m: 123456, warnings: ROUTE.warnings });
  const asked = routes.requests.at(-1);
  assert.equal(asked.path, '/v1/truck-route');
  assert.equal(asked.authorization, 'Bearer routing-key');
  assert.deepEqual(asked.body, {
    origin: { lat: 59.91, lng: 10.75 },
    destination: { address: 'Avenyn 1, Gothenburg' },
    vehicle: { type: 'artic', height_m: 4, width_m: null, length_m: null, weight_t: 40, axles: 5, has_trailer: true },
    avoid: { tolls: true, motorways: false, ferries: false },
  });
});

test('maps-config answers the tile address and key to signed-in callers', async () => {
  const answer = await invoke(extra.url, 'maps-config', {}, viewer.session);
  assert.deepEqual([answer.status, answer.body.tileUrl, answer.body.apiKey], [200, 'http://127.0.0.1:9/tiles/{z}/{x}/{y}.png', 'maps-key']);
  assert.equal(typeof answer.body.attribution, 'string');
  assert.equal((await invoke(extra.url, 'maps-config', {}, null)).status, 401);
});

test('without their providers maps-config and here-route answer 503 naming the setting', async () => {
  const { backendUrl } = await import('./support/backend.mjs');
  const cases = [
    ['maps-config', {}, 'The maps provider is not configured (set TOURVANE_MAPS_PROVIDER_URL)'],
    ['here-route', { origin: { address: 'A' }, destination: { address: 'B' } }, 'The routing provider is not configured (set TOURVANE_ROUTING_PROVIDER_URL)'],
  ];
  for (const [name, body, message] of cases) {
    const answer = await invoke(backendUrl, name, body, owner.session);
    assert.deepEqual([answer.status, answer.body.error], [503, message]);
  }
});

test('places users add to a venue are checked and capped', async () => {
  const venueId = uid('venue');
  assert.equal((await owner.client.from('venues').insert({ id: venueId, name: `Hall ${venueId}`, city: 'Leeds', country: 'GB' })).error, null);
  const added = await viewer.client.rpc('append_venue_nearby_place', {
    p_venue_id: venueId,
    p_place: { name: ` ${'N'.repeat(200)} `, address: 'A'.repeat(400), notes: 'x'.repeat(600), category: 'pharmacy', id: 'mine', source: 'google' },
  });
  assert.equal(added.error, null, added.error?.message);
  const [place] = (await service.from('venues').select('nearby_places').eq('id', venueId).single()).data.nearby_places;
  assert.deepEqual([place.name.length, place.address.length, place.notes.length, place.source], [120, 300, 500, 'user']);
  assert.notEqual(place.id, 'mine');
  const refused = [
    [venueId, { name: 'Lucky Star', category: 'casino' }, /invalid_category/],
    [uid('venue'), { name: 'Boots', category: 'pharmacy' }, /venue_not_found/],
  ];
  for (const [id, p_place, message] of refused) {
    assert.match((await viewer.client.rpc('append_venue_nearby_place', { p_venue_id: id, p_place })).error?.message ?? '', message);
  }
});
