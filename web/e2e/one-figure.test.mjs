// One tour's money on every screen, in Chromium against the built front end and the running local backend: a
// tour of Zoë & the Łódź Lights with fees in złoty and yen, a second scenario made with its income copied, and a
// receipt in złoty not yet set against a line. The budget page, its Summary, the tour detail page and the tour
// card give one figure for each figure of the chosen scenario; Budget Notes typed before leaving with Back are
// the notes shown on return.
// Build with the backend's settings first (tools/build-web.sh); these tests fail without a backend.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { createConfirmedAccount, eventually, insertAsService, readBackendEnv, uniqueEmail } from './support/accounts.mjs';
import { launchBrowser, moveWithinApp } from './support/browser.mjs';
import { useSite, watchedPage } from './support/harness.mjs';
import { shootBoth } from './support/screens.mjs';
import { signIn } from './landing-page.mjs';

const shared = useSite({ withBrowser: false });
const PASSWORD = 'one-figure-1';

const fee = (tourId, scenarioId, description, currency, amount, gbp, net) => ({
  id: randomUUID(), tour_id: tourId, scenario_id: scenarioId, description, date: '2027-01-14', currency, amount, exchange_rate_to_gbp: gbp / amount,
  guaranteed_amount: amount, guaranteed_amount_gbp: gbp, amount_gbp: gbp, net_income_gbp: net, guaranteed_net_gbp: net, income_status: 'guaranteed',
});

test('one figure per figure: budget page, Summary, tour detail and card agree for two scenarios with copied income', { timeout: 300000 }, async (t) => {
  const backend = await readBackendEnv();
  const email = uniqueEmail('one-figure');
  const ownerId = await createConfirmedAccount(backend, { email, password: PASSWORD, fullName: 'Zoë Łukasiewicz' });
  const run = randomUUID().slice(0, 6);
  const artist = { id: randomUUID(), name: `Zoë & the Łódź Lights ${run}`, owner_email: email };
  await insertAsService(backend, 'artists', artist);
  await insertAsService(backend, 'artist_members', { id: randomUUID(), artist_id: artist.id, user_id: ownerId, role: 'admin' });
  const tourId = randomUUID();
  const tourName = `Zima 2027: Łódź → 東京 ${run}`;
  await insertAsService(backend, 'tours', {
    id: tourId, name: tourName, artist_id: artist.id, artist_name: artist.name, status: 'planning', start_date: '2027-01-10', end_date: '2027-01-24',
    management_commission_percent: 10, created_by: email, budget_notes: 'Whole tour: rider v3',
  });
  await insertAsService(backend, 'tour_module_links', { id: randomUUID(), tour_id: tourId, module_name: 'budgeting' });
  const defaultId = randomUUID();
  const copyId = randomUUID();
  await insertAsService(backend, 'budgets', { id: defaultId, tour_id: tourId, name: 'Default Budget', is_default: true });
  await insertAsService(backend, 'budgets', { id: copyId, tour_id: tourId, name: 'Arena (copied income)', is_default: false });
  await insertAsService(backend, 'salary_line_items', { id: randomUUID(), tour_id: tourId, scenario_id: defaultId, crew_name: 'Agnieszka', total_cost: 1000 });
  await insertAsService(backend, 'salary_line_items', { id: randomUUID(), tour_id: tourId, scenario_id: copyId, crew_name: 'Agnieszka', total_cost: 1500 });
  // Each show's fee in each scenario: the second scenario was made with "Also copy income records".
  for (const scenarioId of [defaultId, copyId]) {
    await insertAsService(backend, 'income', fee(tourId, scenarioId, 'Atlas Arena, Łódź', 'PLN', 20000, 4000, 3600));
    await insertAsService(backend, 'income', fee(tourId, scenarioId, '梅田クラブクアトロ, 東京', 'JPY', 1200000, 6000, 5400));
  }
  await insertAsService(backend, 'expenses', {
    id: randomUUID(), tour_id: tourId, category: 'misc_expenses', description: 'Żabka', amount: 8.72, currency: 'GBP', original_amount: 45.9, original_currency: 'PLN',
    payment_method: 'cash', expense_date: '2027-01-14',
  });

  const browser = await launchBrowser();
  const page = await watchedPage(t, browser.context, { close: () => browser.close() });
  await page.setViewportSize({ width: 1280, height: 800 });
  await signIn(page, shared.site.url, email, PASSWORD);

  // Default Budget: 9,000 net − 1,000 costs = 8,000, less 10 % = 7,200 on every screen.
  await moveWithinApp(page, `/tour-budget?id=${tourId}`);
  await page.getByRole('heading', { name: `${tourName} - Budget` }).waitFor();
  await page.getByTestId('header-guaranteed').getByText('£7,200.00').waitFor();
  await page.getByTestId('summary-guaranteed').getByText('£7,200.00').waitFor();
  await shootBoth(page, 'one-figure-budget', { fullPage: false });

  // Budget Notes typed, then Back: the notes are saved and shown again on return, never an older copy.
  const notes = page.getByLabel('Budget Notes');
  await notes.fill('Łódź load-in 14:00 · 東京 curfew 22:00');
  await page.getByRole('link', { name: 'Back' }).click();
  await page.getByRole('heading', { name: `${tourName} - Budget` }).waitFor({ state: 'detached' });
  await eventually(backend, `budgets?id=eq.${defaultId}&select=notes`, (rows) => rows[0]?.notes === 'Łódź load-in 14:00 · 東京 curfew 22:00');
  await moveWithinApp(page, `/tour-budget?id=${tourId}`);
  await page.getByRole('heading', { name: `${tourName} - Budget` }).waitFor();
  // The field stays read-only while the stored notes are read afresh.
  const shownNotes = await page.getByLabel('Budget Notes').elementHandle();
  await page.waitForFunction((field) => !field.readOnly, shownNotes);
  assert.equal(await shownNotes.inputValue(), 'Łódź load-in 14:00 · 東京 curfew 22:00');
  // Cleared notes stay cleared: the tour's own older notes do not come back in their place.
  await page.getByLabel('Budget Notes').fill('');
  await page.getByLabel('Budget Notes').blur();
  await eventually(backend, `budgets?id=eq.${defaultId}&select=notes`, (rows) => rows[0]?.notes === '');
  await moveWithinApp(page, `/tour-detail?id=${tourId}`);
  await page.getByTestId('finance-tiles').waitFor();
  await moveWithinApp(page, `/tour-budget?id=${tourId}`);
  const clearedNotes = await page.getByLabel('Budget Notes').elementHandle();
  await page.waitForFunction((field) => !field.readOnly, clearedNotes);
  assert.equal(await clearedNotes.inputValue(), '');

  await moveWithinApp(page, `/tour-detail?id=${tourId}`);
  const tiles = page.getByTestId('finance-tiles');
  await tiles.getByText('Projected Profit').waitFor();
  await tiles.getByText('£7,200.00').waitFor();
  const shown = await tiles.innerText();
  assert.match(shown, /Gross Income \(GBP\)\s+£10,000\.00/, 'each show counted once');
  assert.match(shown, /Net Income\s+£9,000\.00/);
  assert.match(shown, /Expenses\s+£0\.00/, 'the budget page spends nothing not set against a line');
  await shootBoth(page, 'one-figure-tour-detail', { fullPage: false });

  await moveWithinApp(page, `/tours?artist=${encodeURIComponent(artist.name)}`);
  const card = page.getByTestId('tour-card').filter({ hasText: tourName });
  const figures = card.getByTestId('tour-card-figures');
  await figures.getByText('£7,200.00').waitFor();
  assert.match(await figures.innerText(), /Income £9,000/);

  // The copied scenario: 9,000 − 1,500 = 7,500, less 10 % = 6,750, again everywhere.
  await card.getByRole('combobox', { name: `Scenario of ${tourName}` }).selectOption(copyId);
  await figures.getByText('£6,750.00').waitFor();
  await shootBoth(page, 'one-figure-card', { fullPage: false });
  await moveWithinApp(page, `/tour-budget?id=${tourId}&scenario=${copyId}`);
  await page.getByTestId('header-guaranteed').getByText('£6,750.00').waitFor();
  await moveWithinApp(page, `/tour-detail?id=${tourId}&scenario=${copyId}`);
  await page.getByTestId('finance-tiles').getByText('£6,750.00').waitFor();
  assert.match(await page.getByTestId('finance-tiles').innerText(), /Gross Income \(GBP\)\s+£10,000\.00/);
});
