// The fleet and the day map in Chromium: two library vehicles taken onto the tour from the day sheet's
// "Fleet" dialog, a drive using both and a flight, "Route all" through a fake truck router, and the day map
// drawing the flight as a dashed arc and the drive as one line per vehicle; then the day's "Nearby" panel, the
// venue looked up into the directory and its places fetched once. The map, routing and places services are
// fakes on loopback; the backend is a second server on the local database with those providers set.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { randomUUID } from 'node:crypto';
import { rm } from 'node:fs/promises';
import { createConfirmedAccount, eventually, insertAsService, readBackendEnv, uniqueEmail } from './support/accounts.mjs';
import { launchBrowser, serveDist, moveWithinApp } from './support/browser.mjs';
import { watchedPage } from './support/harness.mjs';
import { startMapFakes } from './support/mapFakes.mjs';
import { buildWithSettings } from './support/buildWithSettings.mjs';
import { signIn } from './landing-page.mjs';
import { localDay } from './support/days.mjs';
import { shootBoth } from './support/screens.mjs';
import { startExtraServer, startFakeProvider } from '../../backend/tests/features/support/extraServer.mjs';

const PASSWORD = 'fleet-pass-1';
// Leeds to York along three points, in the flexible-polyline encoding (precision 5).
const ROUTES = { 'Leeds Van': 'BF47qpKrnzG3tPju0B_uPr8mB', 'York Truck': 'BF47qpKrnzGn1Fz1qBvnZ70wB' };
const NEARBY = [
  { id: 'g-food', name: 'Late Kitchen', address: '2 Call Lane', lat: 53.796, lng: -1.54, category: 'food', distance_m: 950, rating: 4.4 },
  { id: 'g-coffee', name: 'Bean There', address: '1 Kirkgate', lat: 53.797, lng: -1.539, category: 'coffee', distance_m: 1234, rating: 4.72 },
];

let backend;
let fakes;
let router;
let places;
let extra;
let dist;
let site;
let browser;

function startRouter() {
  const asked = [];
  const server = createServer((request, response) => {
    let body = '';
    request.on('data', (chunk) => (body += chunk));
    request.on('end', () => {
      const parsed = JSON.parse(body || '{}');
      asked.push(parsed);
      const tall = parsed.vehicle?.height_m === 4;
      response.writeHead(200, { 'content-type': 'application/json' });
      response.end(JSON.stringify({ polyline: tall ? ROUTES['York Truck'] : ROUTES['Leeds Van'], duration_seconds: tall ? 14700 : 11400, distance_meters: 40000, warnings: [] }));
    });
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done({ asked, url: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((closed) => server.close(closed)) })));
}

before(async () => {
  backend = await readBackendEnv();
  fakes = await startMapFakes();
  router = await startRouter();
  places = await startFakeProvider((path) =>
    path === '/v1/places/find'
      ? { status: 200, body: { place: { place_id: `fake-${randomUUID()}`, address: 'Call Lane, Leeds LS1 7BR', latitude: 53.7955, longitude: -1.5416 } } }
      : { status: 200, body: { places: NEARBY } },
  );
  extra = await startExtraServer({ ...fakes.backendSettings, TOURVANE_PLACES_PROVIDER_URL: places.url, TOURVANE_PLACES_PROVIDER_KEY: 'places-key', TOURVANE_ROUTING_PROVIDER_URL: router.url, TOURVANE_ROUTING_PROVIDER_KEY: 'routing-key' });
  dist = await buildWithSettings(backend, { ...fakes.settings, TOURVANE_BACKEND_URL: extra.url }, 'tourvane-fleet-');
  site = await serveDist(dist);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await site?.close();
  await extra?.stop();
  await router?.close();
  await places?.stop();
  await fakes?.close();
  if (dist) await rm(dist, { recursive: true, force: true });
});

test('fleet → a drive with two vehicles and a flight → Route all → the day map', async (t) => {
  const run = randomUUID().slice(0, 8);
  const email = uniqueEmail('fleet');
  const userId = await createConfirmedAccount(backend, { email, password: PASSWORD, fullName: 'Fran Fleet' });
  const artist = { id: randomUUID(), name: `Kestrel ${run}`, owner_email: email };
  await insertAsService(backend, 'artists', artist);
  await insertAsService(backend, 'artist_members', { id: randomUUID(), artist_id: artist.id, user_id: userId, role: 'admin' });
  const tourId = randomUUID();
  await insertAsService(backend, 'tours', { id: tourId, name: 'Kestrel Tour', artist_id: artist.id, artist_name: artist.name, status: 'active', home_country: 'GB' });
  const dayId = randomUUID();
  const venueName = `Corn Exchange ${run}`;
  await insertAsService(backend, 'tour_dates', { id: dayId, tour_id: tourId, date: localDay(0), name: venueName, city: 'Leeds', country: 'GB', day_type: 'show_day' });
  await insertAsService(backend, 'artist_vehicles', { id: randomUUID(), artist_id: artist.id, name: 'Leeds Van', vehicle_type: 'van', height_m: 2.5, width_m: 2, length_m: 6 });
  await insertAsService(backend, 'artist_vehicles', { id: randomUUID(), artist_id: artist.id, name: 'York Truck', vehicle_type: 'box_truck', height_m: 4, weight_t: 7.5 });

  const page = await watchedPage(t, browser.context);
  await page.setViewportSize({ width: 1400, height: 900 });
  await signIn(page, site.url, email, PASSWORD);
  await moveWithinApp(page, `/tourvane-tour?tour=${tourId}`);

  // The fleet: both library vehicles taken onto the tour.
  await page.getByRole('button', { name: 'Fleet' }).click();
  const dialog = page.getByRole('dialog');
  await dialog.getByText('No vehicles on this tour yet. Add one to start assigning per-leg routes.').waitFor();
  for (const name of ['Leeds Van', 'York Truck']) {
    await dialog.getByRole('button', { name: 'Add vehicle' }).click();
    await page.getByRole('menuitem', { name }).click();
    await dialog.getByText(name).waitFor();
  }
  await dialog.getByText('All artist vehicles added').waitFor();
  await dialog.getByText('Van · 2.5m × 2m × 6m').waitFor();
  await shootBoth(page, 'fleet-dialog');

  // A drive using both vehicles, and a flight, as the leg form stores them.
  const headers = { apikey: backend.BACKEND_SERVICE_KEY, authorization: `Bearer ${backend.BACKEND_SERVICE_KEY}` };
  const fleet = await (await fetch(`${backend.BACKEND_URL}/rest/v1/tour_fleet?tour_id=eq.${tourId}&select=id`, { headers })).json();
  assert.equal(fleet.length, 2);
  const drive = randomUUID();
  await insertAsService(backend, 'tourvane_travel_info', { id: drive, tour_id: tourId, venue_id: dayId, travel_type: 'gear_van', origin_name: 'Hotel, York', destination_address: 'Corn Exchange, Leeds, GB', departure_time: '10:00', departure_date_offset: 'day_of' });
  await insertAsService(backend, 'tourvane_travel_info', { id: randomUUID(), tour_id: tourId, venue_id: dayId, travel_type: 'flight', origin_name: 'Paris CDG', destination_name: 'Leeds Bradford' });
  for (const { id } of fleet) await insertAsService(backend, 'travel_leg_vehicles', { id: randomUUID(), travel_info_id: drive, tour_fleet_id: id });
  await insertAsService(backend, 'travel_leg_vehicles', { id: randomUUID(), travel_info_id: randomUUID(), tour_fleet_id: fleet[0].id, tour_id: tourId });

  await dialog.getByRole('button', { name: 'Route all' }).click();
  await page.getByText('2 routed, 1 orphan removed').waitFor();
  assert.equal(router.asked.length, 2);
  await page.keyboard.press('Escape');

  // The leg takes its slowest vehicle; the strip shows both routes.
  await moveWithinApp(page, `/tourvane-tour?tour=${tourId}&date=${localDay(0)}`);
  const strip = page.getByTestId('leg-vehicles-strip');
  await strip.getByText('York Truck').waitFor();
  await strip.getByText('· 4h 5m').waitFor();
  await strip.getByText('· 3h 10m').waitFor();
  // The store sends its writes shortly after the page makes them.
  const leg = await eventually(backend, `tourvane_travel_info?id=eq.${drive}&select=estimated_duration_minutes,arrival_time`, (rows) => rows[0]?.estimated_duration_minutes === 245);
  assert.deepEqual(leg, [{ estimated_duration_minutes: 245, arrival_time: '14:05' }]);

  // The day map: a dashed purple arc for the flight and one solid line per routed vehicle.
  const canvas = page.getByTestId('day-map-canvas');
  await canvas.scrollIntoViewIfNeeded();
  await canvas.locator('path.day-map-line[stroke="#A855F7"]').waitFor();
  const lines = await canvas.locator('path.day-map-line').evaluateAll((paths) => paths.map((path) => [path.getAttribute('stroke'), path.getAttribute('stroke-dasharray') ?? '']));
  assert.deepEqual(lines.filter(([colour]) => colour !== '#94A3B8').sort(), [['#2563EB', ''], ['#7C3AED', '8 10'], ['#A855F7', '']]);
  await page.getByTestId('day-map-legend').getByText('Paris CDG → Leeds Bradford').waitFor();
  await shootBoth(page, 'day-map');

  // Nearby: the unmatched venue is looked up into the directory and its places fetched once, by themselves.
  const nearby = page.getByTestId('nearby-panel');
  await nearby.waitFor();
  await nearby.getByText('Late Kitchen').waitFor();
  await nearby.getByText('950m').waitFor();
  await nearby.getByRole('tab', { name: 'Coffee 1' }).click();
  await nearby.getByText('Bean There').waitFor();
  await nearby.getByText('1.2km').waitFor();
  await nearby.getByText('★ 4.7').waitFor();
  assert.equal(await nearby.getByRole('button', { name: 'Refresh' }).count(), 0, 'only super administrators refresh');
  assert.deepEqual(places.requests.map((request) => request.path), ['/v1/places/find', '/v1/places/nearby']);

  // A place of one's own, added to the shared record and listed first.
  await nearby.getByRole('button', { name: 'Add', exact: true }).click();
  const addDialog = page.getByRole('dialog', { name: 'Add a place · Coffee' });
  await addDialog.getByLabel('Name').fill('  Night Espresso ');
  await addDialog.getByLabel('Notes (optional)').fill('Open till 2');
  await addDialog.getByRole('button', { name: 'Add', exact: true }).click();
  await page.getByText('Place added').waitFor();
  await nearby.getByText('Added by user').waitFor();
  assert.deepEqual(await nearby.getByTestId('nearby-place').locator('p.font-medium').allTextContents(), ['Night Espresso', 'Bean There']);
  const [directory] = await (await fetch(`${backend.BACKEND_URL}/rest/v1/venues?name=eq.${encodeURIComponent(venueName)}&select=nearby_places`, { headers })).json();
  assert.deepEqual(directory.nearby_places.map((place) => [place.name, place.source]).sort(), [['Bean There', 'google'], ['Late Kitchen', 'google'], ['Night Espresso', 'user']]);
  await nearby.scrollIntoViewIfNeeded();
  await shootBoth(page, 'nearby', { fullPage: false });
});
