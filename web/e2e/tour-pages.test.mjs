// The tour pages in Chromium against the built front end and the running local backend, with the map
// services on loopback: the dashboard's tiles, rename and date range; the detail page's venues, road
// route and travel plans; the tour map's hops and legend; the members page.
// The front end is built for this file with the fakes' addresses and talks to a second backend server whose
// maps provider is the fake tile server.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { readFile, rm } from 'node:fs/promises';
import { promisify } from 'node:util';
import { createConfirmedAccount, eventually, insertAsService, readBackendEnv, serviceRows, uniqueEmail } from './support/accounts.mjs';
import { exportedShown, watchedExport } from './support/exportProgress.mjs';
import { launchBrowser, serveDist, moveWithinApp } from './support/browser.mjs';
import { buildWithSettings } from './support/buildWithSettings.mjs';
import { watchedPage } from './support/harness.mjs';
import { startMapFakes } from './support/mapFakes.mjs';
import { shootBoth } from './support/screens.mjs';
import { signIn } from './landing-page.mjs';
import { startExtraServer } from '../../backend/tests/features/support/extraServer.mjs';

const SCREENSHOT = process.env.TOURVANE_SCREENSHOT_DIR;
const PASSWORD = 'tour-pages-1';

let backend;
let fakes;
let extra;
let dist;
let site;
let browser;

before(async () => {
  backend = await readBackendEnv();
  fakes = await startMapFakes();
  extra = await startExtraServer(fakes.backendSettings);
  dist = await buildWithSettings(backend, { ...fakes.settings, TOURVANE_BACKEND_URL: extra.url }, 'tourvane-tour-pages-');
  site = await serveDist(dist);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await site?.close();
  await extra?.stop();
  await fakes?.close();
  if (dist) await rm(dist, { recursive: true, force: true });
});

const service = (path, init = {}) =>
  fetch(`${backend.BACKEND_URL}/rest/v1/${path}`, {
    ...init,
    headers: { apikey: backend.BACKEND_SERVICE_KEY, authorization: `Bearer ${backend.BACKEND_SERVICE_KEY}`, 'content-type': 'application/json', ...init.headers },
  });

async function account(tag, { role } = {}) {
  const email = uniqueEmail(tag);
  const id = await createConfirmedAccount(backend, { email, password: PASSWORD, fullName: `${tag} person` });
  if (role) assert.ok((await service(`profiles?id=eq.${id}`, { method: 'PATCH', body: JSON.stringify({ role }) })).ok, 'setting the role');
  return { email, id };
}

/** An artist owned by `owner` and one tour of it with the given show dates. */
async function tourWith(owner, { dates = [], legs = [], assigned = [], start = '2026-06-01', end = '2026-06-10' } = {}) {
  const artistId = randomUUID();
  const artistName = `Night Owls ${artistId.slice(0, 8)}`;
  await insertAsService(backend, 'artists', { id: artistId, name: artistName, owner_email: owner.email });
  await insertAsService(backend, 'artist_members', { id: randomUUID(), artist_id: artistId, user_id: owner.id, role: 'admin' });
  const tourId = randomUUID();
  await insertAsService(backend, 'tours', {
    id: tourId,
    name: `Summer Run ${tourId.slice(0, 4)}`,
    artist_id: artistId,
    artist_name: artistName,
    status: 'planning',
    start_date: start,
    end_date: end,
    home_country: 'GB',
    assigned_users: assigned,
  });
  const ids = {};
  for (const [index, { key = String(index), ...fields }] of dates.entries()) {
    ids[key] = randomUUID();
    await insertAsService(backend, 'tour_dates', { id: ids[key], tour_id: tourId, ...fields });
  }
  for (const leg of legs) await insertAsService(backend, 'tourvane_travel_info', { id: randomUUID(), tour_id: tourId, venue_id: ids[leg.on], travel_type: leg.type });
  return { tourId, artistId, artistName, ids };
}

async function signedInPage(t, who, context = browser.context) {
  const page = await watchedPage(t, context);
  await page.setViewportSize({ width: 1280, height: 860 });
  await signIn(page, site.url, who.email, PASSWORD);
  return page;
}

/** A page of its own browser, for a second user beside the first. */
async function otherUserPage(t, who) {
  const other = await launchBrowser();
  const page = await signedInPage(t, who, other.context);
  t.after(() => other.close());
  return page;
}

const TEN_DAYS = Array.from({ length: 10 }, (_, i) => ({ date: `2026-06-${String(i + 1).padStart(2, '0')}`, name: 'TBC', city: 'TBC', day_type: 'show_day' }));

test('tour dashboard: every module tile open, rename, and a narrower range that keeps its days', async (t) => {
  const owner = await account('dash', { role: 'admin' });
  const { tourId } = await tourWith(owner, { dates: TEN_DAYS });
  const page = await signedInPage(t, owner);
  await moveWithinApp(page, `/tour-dashboard?id=${tourId}&stay=true`);
  await page.getByText('Tour budgets, scenarios, and financial tracking').waitFor();
  // Every module has its page: no tile is drawn disabled.
  assert.equal(await page.getByRole('list', { name: 'Modules' }).locator('[aria-disabled="true"]').count(), 0, 'no module tile is disabled');
  assert.match(await page.url(), /\/tour-dashboard\?/, 'no redirect to a page that is not built');

  await page.getByTitle('Click to rename tour').click();
  await page.getByLabel('Tour name').fill('  Autumn Run  ');
  await page.getByLabel('Tour name').press('Enter');
  await page.getByRole('heading', { name: 'Autumn Run' }).waitFor();
  assert.equal((await eventually(backend, `tours?id=eq.${tourId}&select=name`, (r) => r[0]?.name === 'Autumn Run'))[0].name, 'Autumn Run');

  await page.getByTitle('Click to change dates').click();
  await page.getByLabel('Start date').fill('2026-06-03');
  await page.getByLabel('End date').fill('2026-06-08');
  await page.getByLabel('Save dates').click();
  const question = page.getByRole('alertdialog').or(page.getByRole('dialog'));
  await question.getByText('Remove dates outside range').waitFor();
  await question
    .getByText('4 date(s) fall outside the new range and will be removed. Any schedule, notes, and other data for those dates will be lost. Continue?')
    .waitFor();
  await question.getByRole('button', { name: 'Keep them' }).click();
  await page.getByText('3 Jun – 8 Jun 2026').waitFor();
  const tour = await eventually(backend, `tours?id=eq.${tourId}&select=start_date,end_date`, (r) => r[0]?.end_date === '2026-06-08');
  assert.deepEqual(tour, [{ start_date: '2026-06-03', end_date: '2026-06-08' }]);
  assert.equal((await serviceRows(backend, `tour_dates?tour_id=eq.${tourId}&select=id`)).length, 10, '"Keep them" keeps every day');

  await page.getByRole('button', { name: 'Comfort' }).click();
  assert.equal(await page.evaluate("localStorage.getItem('tourDashboardDensity')"), 'comfort');
  await shootBoth(page, 'tour-dashboard');
});

test('tour detail: venues and road route, coordinates kept only by editors, travel plans and their PDF', async (t) => {
  const owner = await account('detail', { role: 'admin' });
  const crew = await account('detail-crew');
  const venues = [
    { key: 'leeds', date: '2026-06-01', name: 'Leeds Academy', city: 'Leeds', country: 'GB', address: '55 Cookridge St, Leeds', day_type: 'show_day' },
    { key: 'york', date: '2026-06-02', name: 'York Barbican', city: 'York', country: 'GB', day_type: 'show_day' },
  ];
  const { tourId, artistId, ids } = await tourWith(owner, { dates: venues, assigned: [crew.email] });
  // An artist editor who is not an editor of this page: may read and, on the backend, write the dates.
  await insertAsService(backend, 'artist_members', { id: randomUUID(), artist_id: artistId, user_id: crew.id, role: 'editor' });

  const crewPage = await otherUserPage(t, crew);
  await moveWithinApp(crewPage, `/tour-detail?id=${tourId}`);
  await crewPage.getByRole('link', { name: 'View Budget Details' }).first().waitFor();
  await crewPage.getByRole('tab', { name: 'Venues & Route' }).click();
  assert.equal(await crewPage.getByText('Tour Venues').count(), 0, 'no venue editor for users who may not edit');
  await crewPage.getByRole('button', { name: 'Calculate Route' }).click();
  await crewPage.getByText('100.0 miles').first().waitFor();
  const untouched = await serviceRows(backend, `tour_dates?id=in.(${ids.leeds},${ids.york})&select=latitude`);
  assert.deepEqual(untouched, [{ latitude: null }, { latitude: null }], 'a reader keeps found positions in memory only');

  const page = await signedInPage(t, owner);
  await moveWithinApp(page, `/tour-detail?id=no-such-tour`);
  await page.getByRole('heading', { name: 'Tour not found' }).waitFor();
  await page.getByRole('link', { name: 'Back to Tours' }).waitFor();

  await moveWithinApp(page, `/tour-detail?id=${tourId}`);
  await page.getByRole('heading', { name: 'Budget Summary' }).waitFor();
  assert.equal(await page.getByRole('tab', { name: 'Overview' }).getAttribute('aria-selected'), 'true');
  for (const [tab, disabled] of [['Overview', false], ['Expenses', false], ['Income', false]]) {
    assert.equal(await page.getByRole('tab', { name: tab }).isDisabled(), disabled, tab);
  }
  for (const [button, disabled] of [['Add Income', false], ['Add Expense', false], ['View Receipts (0)', false], ['Export Budget Report', false]]) {
    assert.equal(await page.getByRole('button', { name: button }).isDisabled(), disabled, button);
  }
  // The summary works on the tour's default scenario, which the budget link then opens (once the
  // scenarios are read: the summary's heading comes first).
  await page.locator(`a[href^="/tour-budget?id=${tourId}&scenario="]`, { hasText: 'Manage Budget' }).waitFor();
  assert.match(await page.getByRole('link', { name: 'Manage Budget' }).getAttribute('href'), new RegExp(`^/tour-budget\\?id=${tourId}&scenario=[^&]+$`));
  assert.equal(await page.getByText('Gross Income (GBP)').count(), 1, 'the summary figures');
  // The exports are offered once the budget is read.
  for (const button of ['Export Excel', 'Export Summary']) await page.locator('button:enabled', { hasText: button }).waitFor();
  const report = page.waitForEvent('download');
  await watchedExport(page, () => page.getByRole('button', { name: 'Export Budget Report' }).click(), { progress: 'Generating PDF...', button: 'Generating...' });
  const reportFile = await report;
  await exportedShown(page, `Summer Run ${tourId.slice(0, 4)} - Budget Report.pdf`);
  assert.equal(reportFile.suggestedFilename(), `Summer Run ${tourId.slice(0, 4)} - Budget Report.pdf`);
  if (process.env.TOURVANE_SCREENSHOT_DIR) {
    await promisify(execFile)('pdftoppm', ['-png', '-r', '50', '-f', '1', '-l', '3', await reportFile.path(), `${process.env.TOURVANE_SCREENSHOT_DIR}/tour-financial-report`]);
  }
  await shootBoth(page, 'tour-detail-overview');
  await page.getByRole('tab', { name: 'Venues & Route' }).click();
  await page.getByText('Tour Venues').waitFor();

  await page.getByRole('button', { name: 'Calculate Route' }).click();
  await page.getByText('100.0 miles').first().waitFor();
  await page.getByText('18.9 litres').waitFor();
  await page.getByText('£15.00').waitFor();
  await page.getByText('Leeds → York').waitFor();
  await page.locator('[data-testid="route-map"] .leaflet-marker-icon').nth(1).waitFor();
  assert.equal(await page.locator('[data-testid="route-map"] .leaflet-marker-icon').count(), 2);
  assert.ok((await page.locator('[data-testid="route-map"] path.leaflet-interactive').count()) >= 1, 'the leg is drawn');
  const stored = await eventually(backend, `tour_dates?id=eq.${ids.leeds}&select=latitude,longitude`, (r) => r[0]?.latitude !== null);
  assert.deepEqual(stored, [{ latitude: 53.8008, longitude: -1.5491 }], 'an editor keeps the found position');
  await shootBoth(page, 'tour-detail-route');

  // Add a venue through the editor.
  await page.getByRole('button', { name: 'Add Venue' }).click();
  await page.getByLabel('Venue Name *').fill('Leadmill');
  await page.getByLabel('City *').fill('Sheffield');
  await page.getByLabel('Show Date *').fill('2026-06-03');
  await page.getByRole('button', { name: 'Add Venue' }).last().click();
  await page.getByText('Leadmill').waitFor();
  assert.equal(await page.getByRole('button', { name: /^Delete / }).count(), 3, 'three venues listed');

  // Travel plans: one journey, listed in its day, exported as a PDF.
  await page.getByRole('tab', { name: 'Travel Plans' }).click();
  await page.getByText('No travel plans added yet').waitFor();
  await page.getByRole('button', { name: 'Add Travel' }).click();
  const dialog = page.getByRole('dialog');
  await dialog.getByLabel('Crew Member *').fill('Zoë Ångström');
  await dialog.getByLabel('Departs From *').fill('LHR');
  await dialog.getByLabel('Arrives To').fill('JFK');
  await dialog.getByLabel('Departure Time *').fill('2026-06-01T23:30');
  await dialog.getByLabel('Provider').fill('British Airways');
  await dialog.getByLabel('Carrier No.').fill('BA117');
  await dialog.getByRole('button', { name: 'Add Travel Plan' }).click();
  await page.getByText('Monday, June 1, 2026').waitFor();
  await page.getByText('British Airways • BA117').waitFor();
  const plans = await eventually(backend, `travel_plans?tour_id=eq.${tourId}&select=crew_name,departs_at,travel_method`, (r) => r.length > 0);
  assert.deepEqual(plans, [{ crew_name: 'Zoë Ångström', departs_at: '2026-06-01T23:30', travel_method: 'flight' }]);
  const download = page.waitForEvent('download');
  await watchedExport(page, () => page.getByRole('button', { name: 'Export PDF' }).click(), { progress: 'Generating PDF...', button: 'Generating PDF...' });
  const file = await download;
  assert.match(file.suggestedFilename(), /_Travel_Plan\.pdf$/);
  await exportedShown(page, file.suggestedFilename());
  const pdf = await readFile(await file.path(), 'latin1');
  assert.match(pdf, /FontFile2/, 'the font is embedded');
  await page.getByRole('button', { name: /^23:30 flight Zoë Ångström/ }).click();
  await page.getByText('Booking Details').waitFor();
  await shootBoth(page, 'tour-detail-travel');

  // Move to Bin: only for users who may edit; after the confirmation the page returns to the tour list.
  assert.equal(await crewPage.getByRole('button', { name: 'Move to Bin' }).count(), 0, 'no bin button for users who may not edit');
  await page.getByRole('button', { name: 'Move to Bin' }).click();
  const confirmation = page.getByRole('alertdialog');
  await confirmation.getByText('It will be permanently deleted after 14 days.', { exact: false }).waitFor();
  await confirmation.getByRole('button', { name: 'Move to Bin' }).click();
  await page.waitForURL(/\/tours\?artist=/);
  const binned = await eventually(backend, `tours?id=eq.${tourId}&select=status,deleted_at`, (r) => r[0]?.status === 'deleted');
  assert.equal(binned[0].status, 'deleted');
  assert.ok(binned[0].deleted_at, 'the moment it went to the bin is kept');
});

test('tour map: shows numbered on the map, hop styles and the legend, the list and the bottom sheet', async (t) => {
  const owner = await account('map');
  const dates = [
    { key: 's1', date: '2026-07-01', name: 'Leeds Academy', city: 'Leeds', country: 'GB', day_type: 'show_day' },
    { key: 'travel', date: '2026-07-02', name: '', city: '', day_type: 'travel_day' },
    { key: 's2', date: '2026-07-03', name: 'Olympia', city: 'Paris', country: 'FR', day_type: 'show_day' },
    { key: 's3', date: '2026-07-05', name: 'Astra', city: 'Berlin', country: 'DE' },
    { key: 's4', date: '2026-07-06', name: 'TBC', city: 'tbc', country: '', day_type: 'show_day' },
  ];
  const { tourId } = await tourWith(owner, { dates, legs: [{ on: 'travel', type: 'flight' }], start: '2026-07-01', end: '2026-07-06' });
  const page = await signedInPage(t, owner);
  await moveWithinApp(page, `/tour-map?tour=${tourId}`);
  const legend = page.getByLabel('Travel legend');
  await legend.waitFor();
  assert.deepEqual((await legend.locator('p').allInnerTexts()).slice(1).map((text) => text.trim()), ['Flight', 'Unknown']);
  await page.getByText('Not on the map — add a venue address').first().waitFor();
  await page.locator('[data-testid="tour-map"] .leaflet-marker-icon').nth(2).waitFor();
  assert.equal(await page.locator('[data-testid="tour-map"] .leaflet-marker-icon').count(), 3, 'three placed shows');
  const lines = page.locator('[data-testid="tour-map"] path.leaflet-interactive');
  assert.equal(await lines.count(), 2);
  assert.equal(await lines.nth(0).getAttribute('stroke'), '#7C3AED', 'a flight into show 2');
  assert.equal(await lines.nth(1).getAttribute('stroke'), '#94A3B8', 'an unknown hop into show 3');
  const aside = page.locator('aside');
  await aside.getByText('Travel day').waitFor();
  await aside.getByRole('button', { name: /^2 Olympia/ }).click();
  assert.equal(await aside.getByRole('button', { name: /^2 Olympia/ }).getAttribute('aria-pressed'), 'true');
  await shootBoth(page, 'tour-map');

  await page.setViewportSize({ width: 420, height: 820 });
  const handle = page.getByRole('separator', { name: 'Resize list' });
  await handle.waitFor();
  await handle.click();
  if (SCREENSHOT) await page.screenshot({ path: `${SCREENSHOT}/tour-map-narrow-dark.png` });
});

test('tour members: one of the team added at once, anyone else invited alike, and a user who may not manage', async (t) => {
  const owner = await account('members');
  const alice = await account('alice');
  const crew = await account('crew');
  const { tourId, artistId } = await tourWith(owner);
  await insertAsService(backend, 'artist_members', { id: randomUUID(), artist_id: artistId, user_id: crew.id, role: 'viewer' });
  const page = await signedInPage(t, owner);
  await moveWithinApp(page, `/tour-users?id=${tourId}`);
  await page.getByRole('heading', { name: 'No Members Assigned' }).waitFor();
  await shootBoth(page, 'tour-users-empty');

  // A member of the tour's artist, typed in capitals with blanks, joins at once.
  await page.getByRole('button', { name: 'Add Member' }).click();
  await page.getByLabel('Email Address').fill(`  ${crew.email.toUpperCase()} `);
  await page.getByLabel('Tour Role').selectOption('viewer');
  await page.getByRole('button', { name: 'Add to Tour' }).click();
  await page.getByText('Member added to tour').waitFor();
  const members = await eventually(backend, `tour_members?tour_id=eq.${tourId}&select=user_id,tour_role`, (r) => r.length > 0);
  assert.deepEqual(members, [{ user_id: crew.id, tour_role: 'viewer' }]);

  // Anyone else is invited, and the page answers alike whether the address has an account or not: pending until
  // they sign in with it, and the invitation e-mail queued for them.
  for (const email of [alice.email, 'bob@x.test']) {
    await page.getByRole('button', { name: 'Add Member' }).click();
    await page.getByLabel('Email Address').fill(email);
    await page.getByRole('button', { name: 'Add to Tour' }).click();
    await page
      .getByText(`${email.toLowerCase()} is invited to this tour as viewer and stays pending until someone signs up or signs in with that address. An invitation e-mail is on its way.`)
      .waitFor();
    await eventually(backend, `mail_outbox?recipient=eq.${encodeURIComponent(email.toLowerCase())}&subject=like.*invited*&select=id`);
  }
  const invited = await eventually(backend, `tour_members?tour_id=eq.${tourId}&user_id=is.null&select=invited_email&order=invited_email`, (r) => r.length === 2);
  assert.deepEqual(invited.map((row) => row.invited_email).sort(), [alice.email.toLowerCase(), 'bob@x.test'].sort());
  await page.keyboard.press('Escape');
  await shootBoth(page, 'tour-users');

  // A pending invitation is changed and withdrawn like a member, so a mistyped address does not stay on the tour.
  const bob = `tour_members?tour_id=eq.${tourId}&invited_email=eq.bob@x.test&select=tour_role`;
  await page.getByLabel('Role of bob@x.test').selectOption('editor');
  await page.getByText('Role updated').waitFor();
  await eventually(backend, bob, (r) => r[0]?.tour_role === 'editor');
  await page.getByRole('button', { name: 'Remove bob@x.test' }).click();
  await page.getByRole('alertdialog').getByRole('button', { name: 'Remove', exact: true }).click();
  await page.getByText('Member removed from tour').waitFor();
  await eventually(backend, bob, (r) => r.length === 0);
  assert.equal(await page.getByText('bob@x.test', { exact: true }).count(), 0);

  const alicePage = await otherUserPage(t, alice);
  await moveWithinApp(alicePage, `/tour-users?id=${tourId}`);
  await alicePage.getByRole('heading', { name: 'Access Denied' }).waitFor();
  await alicePage.getByText('Only tour admins can manage members.').waitFor();
  // Signing in claimed the invitation with her own account.
  await eventually(backend, `tour_members?tour_id=eq.${tourId}&user_id=eq.${alice.id}&select=tour_role`, (r) => r.length === 1);
});
