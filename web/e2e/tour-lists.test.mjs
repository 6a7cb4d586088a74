// The tour lists and the bin in Chromium against the built front end and the running local backend:
// a profile administrator sees an artist's tours on the budgeting list and the artist page; a tour
// moved to the bin leaves both, the bin counts its days and removes a tour kept 14 days, "Restore"
// brings the tour back as "planning"; a user who is not an administrator is refused the bin; a tour card
// shows the money of the scenario chosen on it and opens the tour page on that scenario.
// Build with the backend's settings first (tools/build-web.sh); these tests fail without a backend.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { createConfirmedAccount, insertAsService, readBackendEnv, uniqueEmail, updateAsService } from './support/accounts.mjs';
import { launchBrowser, moveWithinApp } from './support/browser.mjs';
import { useSite, watchedPage } from './support/harness.mjs';
import { shootBoth } from './support/screens.mjs';
import { signIn } from './landing-page.mjs';

const shared = useSite();
const SCREENSHOT = process.env.TOURVANE_SCREENSHOT_DIR;
const DAY_MS = 86_400_000;

function serviceHeaders(backend) {
  return { apikey: backend.BACKEND_SERVICE_KEY, authorization: `Bearer ${backend.BACKEND_SERVICE_KEY}`, 'content-type': 'application/json' };
}

/** The stored row (null when gone), read until `ready` accepts it: the queue sends page writes shortly. */
async function storedRow(backend, table, id, ready) {
  let row;
  for (let attempt = 0; attempt < 100; attempt++) {
    if (attempt > 0) await new Promise((done) => setTimeout(done, 100));
    const response = await fetch(`${backend.BACKEND_URL}/rest/v1/${table}?id=eq.${encodeURIComponent(id)}`, { headers: serviceHeaders(backend) });
    row = (await response.json())[0] ?? null;
    if (ready(row)) return row;
  }
  return row;
}

// Opens `path` until `locator` shows: the lists answer from the device first and take in a change
// made elsewhere (here, on the backend) on a later read.
async function openUntilShown(page, path, locator) {
  for (let attempt = 0; attempt < 30; attempt++) {
    await moveWithinApp(page, '/privacy'); // leave, so the list page mounts (and reads) again
    await moveWithinApp(page, path);
    if (await locator.waitFor({ timeout: 1000 }).then(() => true, () => false)) return;
  }
  await locator.waitFor({ timeout: 1000 });
}

async function shoot(page, name) {
  if (!SCREENSHOT) return;
  await page.screenshot({ path: `${SCREENSHOT}/${name}.png`, fullPage: true });
}

test('tours: the lists, the bin, restoring and purging', async (t) => {
  const backend = await readBackendEnv();
  const email = uniqueEmail('tours-admin');
  const userId = await createConfirmedAccount(backend, { email, password: 'tours-pass-1', fullName: 'Ada Admin' });
  await updateAsService(backend, 'profiles', userId, { role: 'admin' });

  const artistId = randomUUID();
  const artist = `Paper Kites ${artistId.slice(0, 8)}`;
  await insertAsService(backend, 'artists', { id: artistId, name: artist, owner_email: uniqueEmail('owner') });
  const year = new Date().getUTCFullYear() + 1;
  const tours = {
    spring: { id: randomUUID(), name: 'Spring Run', start_date: `${year}-03-05`, end_date: `${year}-03-20`, status: 'planning' },
    summer: { id: randomUUID(), name: 'Summer Fields', start_date: `${year}-06-01`, end_date: `${year}-06-12`, status: 'active' },
    old: { id: randomUUID(), name: 'Old Roads', start_date: '2021-04-01', end_date: '2021-04-09', status: 'completed' },
    expired: { id: randomUUID(), name: 'Long Gone', status: 'deleted', deleted_at: new Date(Date.now() - 15 * DAY_MS).toISOString() },
  };
  for (const tour of Object.values(tours)) {
    await insertAsService(backend, 'tours', { ...tour, artist_id: artistId, artist_name: artist });
    await insertAsService(backend, 'tour_module_links', { id: randomUUID(), tour_id: tour.id, module_name: 'budgeting' });
  }

  const page = await watchedPage(t, shared.browser.context);
  await page.setViewportSize({ width: 1280, height: 900 });
  await signIn(page, shared.site.url, email, 'tours-pass-1');

  // The budgeting list: the artist's card, then its current and previous tours.
  await moveWithinApp(page, '/tours');
  const card = page.getByTestId('artist-card').filter({ hasText: artist });
  await card.waitFor();
  await card.getByText('3 tours').waitFor();
  await shoot(page, 'tours-artists-dark');
  await card.click();
  await page.getByText(`${artist} Tours`).waitFor();
  await page.getByRole('tab', { name: 'Current (2)' }).waitFor();
  await page.getByText('Spring Run').waitFor();
  await page.getByText('Summer Fields').waitFor();
  await shoot(page, 'tours-current-dark');
  // An administrator's card offers the module choice, and the header the create dialog with the artist preset.
  await page.getByTestId('tour-card').filter({ hasText: 'Spring Run' }).getByRole('button', { name: 'Enable Modules' }).click();
  await page.getByRole('dialog').getByText('Select which modules this tour should be available in:').waitFor();
  await page.keyboard.press('Escape');
  await page.getByRole('dialog').waitFor({ state: 'detached' });
  assert.equal(new URL(page.url()).pathname, '/tours', 'the card did not open');
  await page.getByRole('button', { name: 'New Tour' }).click();
  await page.getByRole('heading', { name: 'Create New Tour' }).waitFor();
  await page.keyboard.press('Escape');
  await page.getByRole('dialog').waitFor({ state: 'detached' });
  await page.getByRole('tab', { name: 'Previous (1)' }).click();
  await page.getByText('Old Roads').waitFor();

  // The artist page: tiles with dates.
  const artistPage = `/artist-tours?artist=${encodeURIComponent(artist)}`;
  await moveWithinApp(page, artistPage);
  await page.getByTestId('tour-tile').filter({ hasText: 'Spring Run' }).getByText(`5 Mar – 20 Mar ${year}`).waitFor();
  await page.getByRole('tab', { name: 'Current (2)' }).waitFor();
  await shoot(page, 'artist-tours-dark');

  // "Move to Bin" (the tour page's action, here written as it writes it): gone from both lists.
  await updateAsService(backend, 'tours', tours.spring.id, { status: 'deleted', deleted_at: new Date().toISOString() });
  await openUntilShown(page, artistPage, page.getByRole('tab', { name: 'Current (1)' }));
  assert.equal(await page.getByTestId('tour-tile').filter({ hasText: 'Spring Run' }).count(), 0);
  await moveWithinApp(page, `/tours?artist=${encodeURIComponent(artist)}`);
  await page.getByText('Summer Fields').waitFor();
  await page.getByRole('tab', { name: 'Current (1)' }).waitFor();
  assert.equal(await page.getByText('Spring Run').count(), 0);

  // The bin: days left for the new one; the one kept 15 days is removed as the bin shows.
  await page.getByRole('link', { name: 'Bin' }).click();
  await page.getByRole('heading', { name: 'Tour Bin' }).waitFor();
  const rows = page.getByTestId('bin-row').filter({ hasText: artist });
  const row = rows.filter({ hasText: 'Spring Run' });
  await row.getByText('14 days until permanent deletion').waitFor();
  assert.equal(await storedRow(backend, 'tours', tours.expired.id, (stored) => stored === null), null, 'the expired tour is purged');
  assert.equal(await rows.filter({ hasText: 'Long Gone' }).count(), 0, 'a tour kept 14 days is not listed');
  await shoot(page, 'tour-bin-dark');

  await page.getByTitle('Switch to Light Mode').click();
  await shoot(page, 'tour-bin-light');
  await row.getByRole('button', { name: 'Restore' }).click();
  await row.waitFor({ state: 'detached' });
  const restored = await storedRow(backend, 'tours', tours.spring.id, (stored) => stored?.status === 'planning');
  assert.equal(restored.status, 'planning');
  assert.equal(restored.deleted_at, null);

  // Back on both lists.
  await moveWithinApp(page, artistPage);
  await page.getByTestId('tour-tile').filter({ hasText: 'Spring Run' }).waitFor();
  await shoot(page, 'artist-tours-light');
  await moveWithinApp(page, `/tours?artist=${encodeURIComponent(artist)}`);
  await page.getByRole('tab', { name: 'Current (2)' }).waitFor();
  await shoot(page, 'tours-current-light');
});

test('tours: a user who is not an administrator is refused the bin', async (t) => {
  const backend = await readBackendEnv();
  const email = uniqueEmail('tours-user');
  await createConfirmedAccount(backend, { email, password: 'tours-pass-2' });
  const own = await launchBrowser();
  const page = await watchedPage(t, own.context, { close: () => own.close() });
  await page.setViewportSize({ width: 1280, height: 800 });
  await signIn(page, shared.site.url, email, 'tours-pass-2');
  await moveWithinApp(page, '/tour-bin');
  await page.getByText('Access denied').waitFor();
  await page.getByRole('link', { name: 'Back to Tours' }).waitFor();
  await shoot(page, 'tour-bin-denied-dark');
});

test('tours: a card shows its scenario’s money and opens the tour on that scenario', async (t) => {
  const backend = await readBackendEnv();
  const email = uniqueEmail('tours-money');
  const userId = await createConfirmedAccount(backend, { email, password: 'tours-pass-3', fullName: 'Mo Money' });
  await updateAsService(backend, 'profiles', userId, { role: 'admin' });
  const artistId = randomUUID();
  const artist = `Ledger Lines ${artistId.slice(0, 8)}`;
  await insertAsService(backend, 'artists', { id: artistId, name: artist, owner_email: uniqueEmail('owner') });
  const year = new Date().getUTCFullYear() + 1;
  const tourId = randomUUID();
  await insertAsService(backend, 'tours', {
    id: tourId, name: 'Counting House', artist_id: artistId, artist_name: artist, status: 'planning', start_date: `${year}-05-01`, end_date: `${year}-05-09`,
    management_commission_percent: 20,
  });
  await insertAsService(backend, 'tour_module_links', { id: randomUUID(), tour_id: tourId, module_name: 'budgeting' });
  const defaultId = randomUUID();
  const arenaId = randomUUID();
  await insertAsService(backend, 'budgets', { id: defaultId, tour_id: tourId, name: 'Default Budget', is_default: true });
  await insertAsService(backend, 'budgets', { id: arenaId, tour_id: tourId, name: 'Arena Upgrade', is_default: false });
  await insertAsService(backend, 'salary_line_items', { id: randomUUID(), tour_id: tourId, crew_name: 'Ana', total_cost: 1000 });
  await insertAsService(backend, 'salary_line_items', { id: randomUUID(), tour_id: tourId, crew_name: 'Ben', total_cost: 6000, scenario_id: arenaId });
  await insertAsService(backend, 'income', { id: randomUUID(), tour_id: tourId, description: 'Fees', date: `${year}-05-03`, amount_gbp: 6000, net_income_gbp: 5000 });
  await insertAsService(backend, 'expenses', { id: randomUUID(), tour_id: tourId, vendor: 'Van', category: 'misc_expenses', amount: 1200.5, expense_date: `${year}-05-02` });

  const page = await watchedPage(t, shared.browser.context);
  await page.setViewportSize({ width: 1280, height: 800 });
  await signIn(page, shared.site.url, email, 'tours-pass-3');
  await moveWithinApp(page, `/tours?artist=${encodeURIComponent(artist)}`);
  const card = page.getByTestId('tour-card').filter({ hasText: 'Counting House' });
  const figures = card.getByTestId('tour-card-figures');
  // Default Budget: 5,000 net income − 1,000 costs = 4,000, less 20% commission. Live, as on the budget page:
  // nothing received yet, and the 1,200.50 not yet set against a budget line.
  await figures.getByText('£3,200.00').waitFor();
  await figures.getByText('Projected Profit').waitFor();
  await figures.getByText('Live Profit').waitFor();
  await figures.getByText('£0.00').waitFor();
  assert.match(await figures.innerText(), /Income £5,000\s+Spent £0/);
  await shootBoth(page, 'tour-card-default', { fullPage: false });

  // "Arena Upgrade": its own 6,000 of costs and, as on its budget page, none of the default budget's income (the
  // fee record belongs to the default budget): a loss, on which no commission is taken.
  const selector = card.getByRole('combobox', { name: 'Scenario of Counting House' });
  assert.deepEqual(await selector.locator('option').allTextContents(), ['Default Budget', 'Arena Upgrade']);
  await selector.selectOption(arenaId);
  await figures.getByText('Projected Loss').waitFor();
  await figures.getByText('£6,000.00').waitFor();
  await page.setViewportSize({ width: 390, height: 844 });
  await shootBoth(page, 'tour-card-scenario-phone');
  await page.setViewportSize({ width: 1280, height: 800 });

  await card.getByRole('link', { name: 'Open Counting House' }).click();
  await page.waitForURL((url) => url.pathname === '/tour-detail');
  const opened = new URL(page.url());
  assert.deepEqual([opened.searchParams.get('id'), opened.searchParams.get('scenario')], [tourId, arenaId]);
  await page.getByRole('heading', { name: 'Counting House' }).waitFor();
  // The tour page opens on the card's scenario.
  await page.waitForFunction(`document.querySelector('#scenario-select')?.value === '${arenaId}'`);
});
