// The fleet and the day map in Chromium: two library vehicles taken onto the tour from the day sheet's
// "Fleet" dialog, a drive using both and a flight, "Route all" through a fake truck router, and the day map
// drawing the flight as a dashed arc and the drive as one line per vehicle. The map services are fakes on
// loopback; the backend is a second server on the local database with the routing provider set.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { randomUUID } from 'node:crypto';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createConfirmedAccount, insertAsService, readBackendEnv, uniqueEmail } from './support/accounts.mjs';
import { launchBrowser, serveDist, moveWithinApp } from './support/browser.mjs';
import { watchedPage } from './support/harness.mjs';
import { startMapFakes } from './support/mapFakes.mjs';
import { signIn } from './landing-page.mjs';
import { localDay } from './support/days.mjs';
import { shootBoth } from './support/screens.mjs';
import { startExtraServer } from '../../backend/tests/features/support/extraServer.mjs';

const WEB = resolve(import.meta.dirname, '..');
const PASSWORD = 'fleet-pass-1';
// Leeds to York along three points, in the flexible-polyline encoding (precision 5).
const ROUTES = { 'Leeds Van': 'BF47qpKrnzG3tPju0B_uPr8mB', 'York Truck': 'BF47qpKrnzGn1Fz1qBvnZ70wB' };

let backend;
let fakes;
let router;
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

async function buildFor(settings) {
  const out = await mkdtemp(join(tmpdir(), 'tourvane-fleet-'));
  const defaults = Object.fromEntries(
    (await readFile(resolve(WEB, '../deploy/defaults.env'), 'utf8'))
      .split('\n')
      .filter((line) => /^TOURVANE_[A-Z0-9_]+=/.test(line))
      .map((line) => [line.slice(0, line.indexOf('=')), line.slice(line.indexOf('=') + 1)]),
  );
  const env = { ...process.env, ...defaults, TOURVANE_BACKEND_PUBLIC_KEY: backend.BACKEND_PUBLIC_KEY, ...settings };
  await new Promise((done, fail) => {
    const child = spawn('npx', ['vite', 'build', '--logLevel', 'error', '--outDir', out, '--emptyOutDir'], { cwd: WEB, env, stdio: 'inherit' });
    child.on('exit', (code) => (code === 0 ? done() : fail(new Error('front-end build failed: ' + code))));
  });
  return out;
}

before(async () => {
  backend = await readBackendEnv();
  fakes = await startMapFakes();
  router = await startRouter();
  extra = await startExtraServer({ TOURVANE_ROUTING_PROVIDER_URL: router.url, TOURVANE_ROUTING_PROVIDER_KEY: 'routing-key' });
  dist = await buildFor({ ...fakes.settings, TOURVANE_BACKEND_URL: extra.url });
  site = await serveDist(dist);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await site?.close();
  await extra?.stop();
  await router?.close();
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
  await insertAsService(backend, 'tour_dates', { id: dayId, tour_id: tourId, date: localDay(0), name: 'Corn Exchange', city: 'Leeds', country: 'GB', day_type: 'show_day' });
  await insertAsService(backend, 'artist_vehicles', { id: randomUUID(), artist_id: artist.id, name: 'Leeds Van', vehicle_type: 'van', height_m: 2.5, width_m: 2, length_m: 6 });
  await insertAsService(backend, 'artist_vehicles', { id: randomUUID(), artist_id: artist.id, name: 'York Truck', vehicle_type: 'box_truck', height_m: 4, weight_t: 7.5 });

  const page = await watchedPage(t, browser.context);
  await page.setViewportSize({ width: 1400, height: 900 });
  await signIn(page, site.url, email, PASSWORD);
  await moveWithinApp(page, `/tourvane-tour?tour=${tourId}`);

  // The fleet: both library vehicles taken onto the tour.
  await page.getByRole('button', { name: 'Fleet' }).click();
  const dialog = page.getByRole('dialog');
  await dialog.getByText('No vehicles on this tour yet. Add one to start assigning per-leg routes.').waitFor({ timeout: 20000 });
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
  await page.getByText('2 routed, 1 orphan removed').waitFor({ timeout: 20000 });
  assert.equal(router.asked.length, 2);
  await page.keyboard.press('Escape');

  // The leg takes its slowest vehicle; the strip shows both routes.
  await moveWithinApp(page, `/tourvane-tour?tour=${tourId}&date=${localDay(0)}`);
  const strip = page.getByTestId('leg-vehicles-strip');
  await strip.getByText('York Truck').waitFor({ timeout: 20000 });
  await strip.getByText('· 4h 5m').waitFor();
  await strip.getByText('· 3h 10m').waitFor();
  // The store sends its writes shortly after the page makes them.
  let leg = [];
  for (let attempt = 0; attempt < 100 && leg[0]?.estimated_duration_minutes !== 245; attempt++) {
    if (attempt) await new Promise((done) => setTimeout(done, 100));
    leg = await (await fetch(`${backend.BACKEND_URL}/rest/v1/tourvane_travel_info?id=eq.${drive}&select=estimated_duration_minutes,arrival_time`, { headers })).json();
  }
  assert.deepEqual(leg, [{ estimated_duration_minutes: 245, arrival_time: '14:05' }]);

  // The day map: a dashed purple arc for the flight and one solid line per routed vehicle.
  const canvas = page.getByTestId('day-map-canvas');
  await canvas.scrollIntoViewIfNeeded();
  await canvas.locator('path.day-map-line[stroke="#A855F7"]').waitFor({ timeout: 20000 });
  const lines = await canvas.locator('path.day-map-line').evaluateAll((paths) => paths.map((path) => [path.getAttribute('stroke'), path.getAttribute('stroke-dasharray') ?? '']));
  assert.deepEqual(lines.filter(([colour]) => colour !== '#94A3B8').sort(), [['#2563EB', ''], ['#7C3AED', '8 10'], ['#A855F7', '']]);
  await page.getByTestId('day-map-legend').getByText('Paris CDG → Leeds Bradford').waitFor();
  await shootBoth(page, 'day-map');
});
