// Creating a tour in Chromium against the built front end and the running local backend, from the pages
// that open the dialog: typed show dates with their fees and a crew member (the artist page's flow), the
// budgeting list's flow, a tour without show dates, and a routing document read through a fake model
// provider on loopback (a second backend server carries the provider setting; the page's call to the
// document function is sent there).
// Build with the backend's settings first (tools/build-web.sh); these tests fail without a backend.
import { moveWithinApp } from './support/browser.mjs';
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { mkdir } from 'node:fs/promises';
import { createConfirmedAccount, eventually, insertAsService, readBackendEnv, uniqueEmail, updateAsService } from './support/accounts.mjs';
import { useSite, watchedPage } from './support/harness.mjs';
import { signIn } from './landing-page.mjs';
import { startExtraServer, startFakeProvider } from '../../backend/tests/features/support/extraServer.mjs';
import { collectMessages } from './support/feedback.mjs';
import { shootBoth } from './support/screens.mjs';

const shared = useSite();
const SHOTS = process.env.TOURVANE_SCREENSHOT_DIR;
const currentYear = new Date().getFullYear();
const nextYear = currentYear + 1;
const readYear = currentYear - 2;

let backend;
let provider;
let extra;

before(async () => {
  backend = await readBackendEnv();
  provider = await startFakeProvider(() => ({
    status: 200,
    body: {
      answer: {
        venues: [
          { venue_name: 'Astra', city: 'Berlin', country: 'DE', date: `${readYear}-06-03`, gross_fee: 10000, currency: 'EUR', withholding_tax_rate: null },
          { venue_name: 'Roundhouse', city: 'London', country: 'GB', date: `${readYear}-06-01`, gross_fee: 8000, currency: 'GBP' },
        ],
      },
    },
  }));
  extra = await startExtraServer({ TOURVANE_MODEL_PROVIDER_URL: provider.url, TOURVANE_MODEL_PROVIDER_KEY: 'e2e-model-key' });
  if (SHOTS) await mkdir(SHOTS, { recursive: true });
});
after(async () => {
  await extra?.stop();
  await provider?.stop();
});

/** Switches the app to the light or dark theme (the choice is kept on the device between tests). */
async function useTheme(page, lightMode) {
  const toggle = page.getByTitle(lightMode ? 'Switch to Light Mode' : 'Switch to Dark Mode');
  await page.getByTitle(/^Switch to (Light|Dark) Mode$/).waitFor();
  if (await toggle.count()) await toggle.click();
}

/**
 * A signed-in page with the dialog opened where a user opens it, the alerts it shows collected: the
 * artist's page (flow "artist"), or the budgeting list with the artist's card chosen (flow "tours").
 */
async function openDialogPage(t, { artist, flow = 'artist', email, password, lightMode = false }) {
  const page = await watchedPage(t, shared.browser.context);
  await page.setViewportSize({ width: 1280, height: 900 });
  // A known euro rate, as the exchange-rate service keeps it on the device.
  await page.addInitScript(() => {
    localStorage.setItem('exchange_rate_cache', JSON.stringify({ EUR_GBP: { rate: 0.85, timestamp: Date.now() } }));
  });
  // Toasts and window dialogs, kept as they come; `alerts.seen(n)` resolves once n of them were shown.
  const alerts = await collectMessages(page);
  await signIn(page, shared.site.url, email, password);
  if (flow === 'tours') {
    await moveWithinApp(page, '/tours');
    await page.getByTestId('artist-card').filter({ hasText: artist }).click();
    await page.getByText(`${artist} Tours`).waitFor();
  } else {
    await moveWithinApp(page, `/artist-tours?artist=${encodeURIComponent(artist)}`);
    await page.getByRole('heading', { name: artist }).waitFor();
  }
  await useTheme(page, lightMode);
  await page.getByRole('button', { name: 'New Tour' }).click();
  const dialog = page.getByRole('dialog', { name: 'Create New Tour' });
  await dialog.waitFor();
  return { page, dialog, alerts };
}

async function addVenue(dialog, { name, city, country, date, guaranteed, currency, commission, buyout, buyoutCommissioned }) {
  await dialog.locator('#venue-new-name').fill(name);
  await dialog.locator('#venue-new-city').fill(city);
  if (country) await dialog.locator('#venue-new-country').selectOption(country);
  await dialog.locator('#venue-new-date').fill(date);
  await dialog.locator('#venue-new-guaranteed').fill(String(guaranteed));
  if (currency) {
    await dialog.locator('#venue-new-currency').selectOption(currency);
    await dialog.getByText(`Rate: 1 ${currency} = `).waitFor();
  }
  if (commission !== undefined) {
    await dialog.getByLabel('Subject to agent commission').check();
    await dialog.getByLabel('Agent commission rate').fill(String(commission));
  }
  if (buyout) {
    await dialog.locator('#venue-new-buyout').fill(String(buyout));
    if (buyoutCommissioned) await dialog.getByLabel('Agent commission applies to buyout').check();
  }
  await dialog.getByRole('button', { name: 'Add Venue' }).click();
}

/** An administrator's account: both tour lists offer "New Tour" to administrators only. */
async function account(tag) {
  const email = uniqueEmail(tag);
  const password = 'tour-pass-1';
  const userId = await createConfirmedAccount(backend, { email, password, fullName: 'Casey Tour' });
  await updateAsService(backend, 'profiles', userId, { role: 'admin' });
  return { email, password, userId };
}

async function ownedArtist(email) {
  const id = randomUUID();
  const name = `Night Owls ${id.slice(0, 8)}`;
  await insertAsService(backend, 'artists', { id, name, owner_email: email });
  return { id, name };
}

/** The id of the artist's tour called `name`, once the backend holds it. */
async function createdTourId(artistName, name) {
  const query = `artist_name=eq.${encodeURIComponent(artistName)}&name=eq.${encodeURIComponent(name)}&select=id`;
  const tours = await eventually(backend, `tours?${query}`, (rows) => rows.length > 0);
  assert.equal(tours.length, 1, `one tour "${name}" of ${artistName}`);
  return tours[0].id;
}

test('from the artist page: show dates with fees and a crew member become days, income and crew lines', async (t) => {
  const user = await account('tour-artist');
  const artist = await ownedArtist(user.email);
  await insertAsService(backend, 'crew_members', {
    id: randomUUID(), artist_name: artist.name, artist_id: artist.id, crew_name: 'Sam Rivers', role: 'FOH engineer',
    show_day_rate: 500, travel_day_rate: 200, per_diem_rate: 50,
  });
  const { page, dialog } = await openDialogPage(t, { artist: artist.name, ...user });

  await dialog.getByLabel('Tour Name').fill('Summer Run');
  await dialog.getByLabel('Start Date').fill(`${nextYear}-06-01`);
  await dialog.getByLabel('End Date').fill(`${nextYear}-06-06`);
  await addVenue(dialog, { name: 'Astra', city: 'Berlin', country: 'DE', date: `${nextYear}-06-01`, guaranteed: 10000, currency: 'EUR', commission: 10, buyout: 500, buyoutCommissioned: true });
  await dialog.getByText('Net Fee (GBP): £6,757.50').waitFor();
  await addVenue(dialog, { name: 'Roundhouse', city: 'London', country: 'GB', date: `${nextYear}-06-03`, guaranteed: 8000 });
  await addVenue(dialog, { name: 'Olympia', city: 'Dublin', country: 'IE', date: `${nextYear}-06-06`, guaranteed: 6000 });
  assert.equal(await dialog.getByLabel('Expected Income (GBP)').inputValue(), '20757.50');
  await dialog.getByText('Show: £500.00 | Travel: £200.00 | Per Diem: £50.00').waitFor();
  await dialog.getByRole('checkbox', { name: /Sam Rivers/ }).check();
  if (SHOTS) {
    await dialog.getByText('Net Fee (GBP): £6,757.50').scrollIntoViewIfNeeded();
    await page.screenshot({ path: `${SHOTS}/create-tour-venues-dark.png` });
    // Closing the dialog keeps what was entered: switch the theme and look again.
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await useTheme(page, true);
    await page.getByRole('button', { name: 'New Tour' }).click();
    await dialog.getByText('Net Fee (GBP): £6,757.50').scrollIntoViewIfNeeded();
    await page.screenshot({ path: `${SHOTS}/create-tour-venues-light.png` });
    await dialog.getByLabel('Tour Name').scrollIntoViewIfNeeded();
    await page.screenshot({ path: `${SHOTS}/create-tour-top-light.png` });
  }
  await dialog.getByRole('button', { name: 'Create Tour' }).click();
  await dialog.waitFor({ state: 'detached' });
  const tourId = await createdTourId(artist.name, 'Summer Run');
  // The artist's page lists the new tour.
  await page.getByTestId('tour-tile').filter({ hasText: 'Summer Run' }).waitFor();

  const days = await eventually(backend, `tour_dates?tour_id=eq.${tourId}&select=date,name,city,day_type&order=date`, (rows) => rows.length >= 6);
  assert.deepEqual(days.map((day) => [day.date.slice(5), day.name, day.day_type]), [
    ['06-01', 'Astra', 'show_day'], ['06-02', 'TBC', 'travel_day'], ['06-03', 'Roundhouse', 'show_day'],
    ['06-04', 'TBC', 'travel_day'], ['06-05', 'TBC', 'travel_day'], ['06-06', 'Olympia', 'show_day'],
  ]);
  const scenarios = await eventually(backend, `budgets?tour_id=eq.${tourId}&select=name,is_default`, (rows) => rows.length > 0);
  assert.deepEqual(scenarios, [{ name: 'Default Budget', is_default: true }]);
  const [astra] = await eventually(backend, `income?tour_id=eq.${tourId}&description=eq.Astra%20-%20Berlin&select=description,amount,amount_gbp,net_income_gbp,guaranteed_net_gbp`, (rows) => rows.length === 1 && rows[0].guaranteed_net_gbp !== null);
  assert.deepEqual(astra, { description: 'Astra - Berlin', amount: 10000, amount_gbp: 8500, net_income_gbp: 6757.5, guaranteed_net_gbp: 6757.5 });
  const salary = await eventually(backend, `salary_line_items?tour_id=eq.${tourId}&select=crew_name,number_of_show_days,number_of_travel_days,total_cost`, (rows) => rows.length > 0);
  assert.deepEqual(salary, [{ crew_name: 'Sam Rivers', number_of_show_days: 3, number_of_travel_days: 3, total_cost: 2100 }]);
  const lines = await eventually(backend, `budget_items?tour_id=eq.${tourId}&select=description,quantity,total_cost&order=description`, (rows) => rows.length >= 2);
  assert.deepEqual(lines, [
    { description: 'Airfare - Sam Rivers', quantity: 1, total_cost: 0 },
    { description: 'Per Diems - Sam Rivers', quantity: 6, total_cost: 300 },
  ]);
});

test('from the tour list: one day per show in order, income per show, scenario "Default", a new artist owned by its creator', async (t) => {
  const user = await account('tour-list');
  const artistName = `Harbour Lights ${randomUUID().slice(0, 8)}`;
  // The artist is known to the budgeting list only by an earlier tour's name: it has no artist record yet.
  const earlier = randomUUID();
  await insertAsService(backend, 'tours', { id: earlier, name: 'Spring Run', artist_name: artistName, start_date: `${nextYear}-03-01`, end_date: `${nextYear}-03-05`, status: 'planning' });
  await insertAsService(backend, 'tour_module_links', { id: randomUUID(), tour_id: earlier, module_name: 'budgeting' });
  const { page, dialog } = await openDialogPage(t, { artist: artistName, flow: 'tours', ...user });
  await dialog.getByLabel('Tour Name').fill('Autumn Run');
  await dialog.getByLabel('Start Date').fill(`${nextYear}-09-01`);
  await dialog.getByLabel('End Date').fill(`${nextYear}-09-06`);
  for (const [name, day] of [['Paradiso', '01'], ['Vega', '03'], ['Lido', '06']]) {
    await addVenue(dialog, { name, city: name + ' City', date: `${nextYear}-09-${day}`, guaranteed: 5000 });
  }
  // The notes go to the assistant, which this backend does not have: the flow goes on, and the user is told so.
  await dialog.getByLabel('Notes', { exact: true }).fill('Everyone flies home after the last show');
  await dialog.getByRole('button', { name: 'Create Tour' }).click();
  // The list then asks which modules the new tour belongs to.
  const modules = page.getByRole('dialog').filter({ hasText: 'Select which modules this tour should be available in:' });
  await modules.waitFor();
  await page.keyboard.press('Escape');
  await modules.waitFor({ state: 'detached' });
  await page.getByText(
    "The assistant's model provider is not set up on this server yet. An administrator can turn it on by setting TOURVANE_MODEL_PROVIDER_URL. The tour's notes were kept but not analysed: crew days follow the show dates.",
  ).waitFor();
  await page.setViewportSize({ width: 1280, height: 800 });
  await shootBoth(page, 'create-tour-notes-not-analysed', { fullPage: false });
  const tourId = await createdTourId(artistName, 'Autumn Run');
  // Closed unsaved, the dialog leaves the tour where its creation put it: in every module.
  const links = await eventually(backend, `tour_module_links?tour_id=eq.${tourId}&select=module_name`, (rows) => rows.length >= 4);
  assert.deepEqual(links.map((link) => link.module_name).sort(), ['budgeting', 'merch', 'on_the_road', 'tourvane']);

  const days = await eventually(backend, `tour_dates?tour_id=eq.${tourId}&select=name,order&order=order`, (rows) => rows.length >= 3);
  assert.deepEqual(days, [{ name: 'Paradiso', order: 0 }, { name: 'Vega', order: 1 }, { name: 'Lido', order: 2 }]);
  const income = await eventually(backend, `income?tour_id=eq.${tourId}&select=description`, (rows) => rows.length >= 3);
  assert.equal(income.length, 3);
  assert.deepEqual(await eventually(backend, `budgets?tour_id=eq.${tourId}&select=name`, (rows) => rows.length > 0), [{ name: 'Default' }]);
  const [artist] = await eventually(backend, `artists?name=eq.${encodeURIComponent(artistName)}&select=owner_email`, (rows) => rows.length > 0);
  assert.equal(artist.owner_email.toLowerCase(), user.email.toLowerCase());
});

test('a tour without show dates gets a "TBC" show day for each of its days', async (t) => {
  const user = await account('tour-empty');
  const artist = await ownedArtist(user.email);
  const { dialog } = await openDialogPage(t, { artist: artist.name, ...user });
  await dialog.getByLabel('Tour Name').fill('Blank Run');
  await dialog.getByLabel('Start Date').fill(`${nextYear}-06-01`);
  await dialog.getByLabel('End Date').fill(`${nextYear}-06-06`);
  await dialog.getByRole('button', { name: 'Create Tour' }).click();
  const tourId = await createdTourId(artist.name, 'Blank Run');
  const days = await eventually(backend, `tour_dates?tour_id=eq.${tourId}&select=name,city,day_type&order=date`, (rows) => rows.length >= 6);
  assert.deepEqual(days, Array.from({ length: 6 }, () => ({ name: 'TBC', city: 'TBC', day_type: 'show_day' })));
});

test('a routing document read by the assistant fills the show dates, and the year check moves them', async (t) => {
  const user = await account('tour-document');
  const artist = await ownedArtist(user.email);
  const { page, dialog, alerts } = await openDialogPage(t, { artist: artist.name, ...user, lightMode: true });
  // The page's call to the document function goes to the server that has the (fake) model provider.
  await page.route(`${backend.BACKEND_URL}/functions/v1/analyze-tour-document`, async (route) => {
    const response = await route.fetch({ url: `${extra.url}/functions/v1/analyze-tour-document` });
    await route.fulfill({ response });
  });
  await dialog.getByLabel('Routing file').setInputFiles({ name: 'routing.csv', mimeType: 'text/csv', buffer: Buffer.from('date,venue\n06-01,Roundhouse\n06-03,Astra\n') });

  const yearCheck = page.getByRole('dialog', { name: `These dates are from ${readYear} — is that right?` });
  await yearCheck.waitFor();
  await alerts.seen(1);
  assert.deepEqual([...alerts], ['Successfully extracted 2 venues from the document!']);
  await yearCheck.getByRole('button', { name: 'Keep year' }).waitFor();
  if (SHOTS) await page.screenshot({ path: `${SHOTS}/create-tour-year-check-light.png` });
  await yearCheck.getByLabel('Tour year').selectOption(String(currentYear));
  await yearCheck.getByRole('button', { name: 'Update dates' }).click();
  await yearCheck.waitFor({ state: 'detached' });
  await dialog.getByText('✓ Routing file uploaded').waitFor();
  await dialog.getByText('Spreadsheet uploaded successfully').waitFor();

  assert.equal(await dialog.getByLabel('Start Date').inputValue(), `${currentYear}-06-01`);
  assert.equal(await dialog.getByLabel('End Date').inputValue(), `${currentYear}-06-03`);
  const entries = dialog.getByTestId('venue-entry');
  assert.equal(await entries.count(), 2);
  const berlin = entries.filter({ hasText: 'Astra' });
  await berlin.getByText(`• ${currentYear}-06-03`).waitFor();
  await berlin.getByText('- WHT 15%').waitFor();
  assert.equal(await entries.filter({ hasText: 'Roundhouse' }).getByText(/- WHT/).count(), 0);
  await berlin.getByText('Net Fee (GBP): £7,225.00').waitFor();
  assert.equal(provider.requests.at(-1).body.documents[0].media_type, 'text/csv');

  // The tour keeps the document's lasting storage address, not the ten-minute link the function was given.
  await dialog.getByLabel('Tour Name').fill('Read Run');
  await dialog.getByRole('button', { name: 'Create Tour' }).click();
  const tourId = await createdTourId(artist.name, 'Read Run');
  const [tour] = await eventually(backend, `tours?id=eq.${tourId}&select=routing_image_url`, (rows) => rows.length > 0);
  assert.match(tour.routing_image_url, new RegExp(`^${backend.BACKEND_URL}/storage/v1/object/authenticated/uploads/tour-routing/\\d+-[0-9a-f]{32}-routing\\.csv$`));
});

test('without a model provider the reader says which setting is missing', async (t) => {
  const user = await account('tour-no-model');
  const artist = await ownedArtist(user.email);
  const { page, dialog, alerts } = await openDialogPage(t, { artist: artist.name, ...user });
  await dialog.getByLabel('Routing file').setInputFiles({ name: 'routing.pdf', mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4\n') });
  await alerts.seen(1);
  // The file was stored before reading failed: the tour keeps it.
  await dialog.getByText('✓ Routing file uploaded').waitFor();
  await dialog.getByText('PDF uploaded successfully').waitFor();
  if (SHOTS) await page.screenshot({ path: `${SHOTS}/create-tour-top-dark.png` });
  assert.equal(alerts.length, 1);
  assert.match(alerts[0], /^Failed to extract venue data: Edge function error: 503 - .*TOURVANE_MODEL_PROVIDER_URL.*\. Please add venues manually\.$/);
});
