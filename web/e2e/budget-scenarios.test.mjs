// The budget page's scenarios and income in Chromium against the local backend, with the exchange-rate
// services on loopback: an income entry in euros calculated and saved, a fee received on a Sunday converted
// at the Friday's rate, the administrators' check agreeing with the server, a scenario copied with its
// income and deleted again, a failing rate lookup refusing to guess, and budget lines reordered by dragging.
// The front end is built for this file with the fake's addresses (the rate services are build settings).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { rm } from 'node:fs/promises';
import { createConfirmedAccount, eventually, insertAsService, readBackendEnv, uniqueEmail, updateAsService } from './support/accounts.mjs';
import { launchBrowser, moveWithinApp, serveDist } from './support/browser.mjs';
import { buildWithSettings } from './support/buildWithSettings.mjs';
import { watchedPage } from './support/harness.mjs';
import { startRateFakes } from './support/rateFakes.mjs';
import { shootBoth } from './support/screens.mjs';
import { signIn } from './landing-page.mjs';
import { collectMessages } from './support/feedback.mjs';

const PASSWORD = 'scenario-walk-1';

let backend;
let fakes;
let dist;
let site;

before(async () => {
  backend = await readBackendEnv();
  fakes = await startRateFakes();
  dist = await buildWithSettings(backend, fakes.settings, 'tourvane-budget-scenarios-');
  site = await serveDist(dist);
});

after(async () => {
  await site?.close();
  await fakes?.close();
  if (dist) await rm(dist, { recursive: true, force: true });
});

const rowsWhen = (path, ready) => eventually(backend, path, ready);

/** An administrator, an artist it owns and a tour with two budget lines that name no scenario. */
async function incomeTour() {
  const email = uniqueEmail('scenarios');
  const ownerId = await createConfirmedAccount(backend, { email, password: PASSWORD, fullName: 'Scenario Owner' });
  await updateAsService(backend, 'profiles', ownerId, { role: 'admin' });
  const artistId = randomUUID();
  const artistName = `Scenario Band ${artistId.slice(0, 8)}`;
  await insertAsService(backend, 'artists', { id: artistId, name: artistName, owner_email: email });
  await insertAsService(backend, 'artist_members', { id: randomUUID(), artist_id: artistId, user_id: ownerId, role: 'admin' });
  const tourId = randomUUID();
  const tourName = `Euro Run ${tourId.slice(0, 4)}`;
  await insertAsService(backend, 'tours', {
    id: tourId, name: tourName, artist_id: artistId, artist_name: artistName, status: 'planning', start_date: '2025-06-05', end_date: '2025-06-09', created_by: email,
  });
  await insertAsService(backend, 'budget_items', { id: randomUUID(), tour_id: tourId, scenario_id: null, category: 'misc_expenses', description: 'Gaffer tape', total_cost: 12, order: 0 });
  await insertAsService(backend, 'budget_items', { id: randomUUID(), tour_id: tourId, scenario_id: null, category: 'misc_expenses', description: 'Cable ties', total_cost: 8, order: 1 });
  return { email, tourId, tourName };
}

test('scenarios and income: calculate, save, receive a fee, check, copy a scenario and delete it', { timeout: 300000 }, async (t) => {
  const { email, tourId, tourName } = await incomeTour();
  const browser = await launchBrowser();
  const page = await watchedPage(t, browser.context, { close: () => browser.close() });
  await page.setViewportSize({ width: 1280, height: 900 });
  const alerts = await collectMessages(page);
  await signIn(page, site.url, email, PASSWORD);

  await moveWithinApp(page, `/tour-budget?id=${tourId}`);
  await page.getByRole('heading', { name: `${tourName} - Budget` }).waitFor();
  const bar = page.getByTestId('scenario-bar');
  await bar.getByLabel('Scenario', { exact: true }).waitFor();
  assert.equal(await bar.getByRole('button', { name: 'Delete scenario' }).count(), 0, 'the default scenario has no delete button');
  const [defaultScenario] = await rowsWhen(`budgets?tour_id=eq.${tourId}&select=id,is_default`, (found) => found.length === 1);

  // A line dragged (by keyboard, as the handle allows) below the other: both get their new order.
  await page.getByRole('tab', { name: 'Other Expenses' }).click();
  const lineNames = () => page.getByTestId('budget-line').locator('.font-medium').filter({ hasText: /Gaffer tape|Cable ties/ }).allTextContents();
  await page.getByText('Gaffer tape').waitFor();
  assert.deepEqual(await lineNames(), ['Gaffer tape', 'Cable ties']);
  const handle = page.getByTestId('budget-line').filter({ hasText: 'Gaffer tape' }).getByLabel('Drag to reorder');
  await handle.focus();
  await page.keyboard.press('Space');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Space');
  const orders = (found) => found.map((l) => [l.description, l.order]);
  const wanted = [['Cable ties', 0], ['Gaffer tape', 1]];
  const ordered = await rowsWhen(`budget_items?tour_id=eq.${tourId}&select=description,order&order=order,description`, (found) => JSON.stringify(orders(found)) === JSON.stringify(wanted));
  assert.deepEqual(orders(ordered), wanted);
  await page.getByTestId('budget-line').first().getByText('Cable ties').waitFor();
  await shootBoth(page, 'budget-lines-reordered');

  // The income form: nothing typed, then a rate the service does not know.
  await page.getByRole('tab', { name: 'Income' }).click();
  await page.getByText('No income recorded yet').waitFor();
  await page.getByRole('button', { name: 'Add Show Income' }).click();
  const form = page.getByTestId('income-form');
  await form.getByLabel('Description *').fill('Columbiahalle - Berlin');
  await form.getByLabel('Date *').fill('2025-06-08');
  const alertAfter = async (action) => {
    const count = alerts.length + 1;
    await action();
    await alerts.seen(count);
    return alerts[count - 1];
  };
  const answers = [
    await alertAfter(() => form.getByRole('button', { name: 'Add Income' }).click()),
    await (async () => {
      await form.getByLabel('✓ Guaranteed Amount').fill('10000');
      await form.getByLabel('Currency').selectOption('JPY');
      return alertAfter(() => form.getByRole('button', { name: 'Calculate' }).click());
    })(),
    await alertAfter(() => form.getByRole('button', { name: 'Add Income' }).click()),
  ];
  // The rates service is set up but knows no yen: the lookup failed, so no rate is guessed.
  assert.deepEqual(answers, [
    'Please enter at least a guaranteed or potential amount.',
    'Failed to fetch exchange rate. Please try again.',
    'Please click Calculate to get the exchange rate, or enter a custom rate, before saving.',
  ]);
  alerts.length = 0;
  alerts.errors.length = 0;

  // 10,000 EUR at 0.85 with German withholding, 10 % commission and a commissioned 500 buyout.
  await form.getByLabel('Currency').selectOption('EUR');
  await form.getByLabel('Apply tax withholding').check();
  await form.getByLabel('Country').selectOption('Germany');
  assert.equal(await form.getByLabel('Withholding Tax Rate (%)').inputValue(), '15');
  await form.getByLabel('Agent Commission (%)').fill('10');
  await form.getByLabel('Buyout Amount').fill('500');
  await form.getByLabel('Buyout is commissioned').check();
  await form.getByRole('button', { name: 'Calculate' }).click();
  const preview = page.getByTestId('income-preview');
  await preview.getByText('1 EUR = 0.8500 GBP').waitFor();
  await preview.getByText('£6,757.50').first().waitFor();
  await preview.getByText('Tax: -£1,275.00 · Commission: -£892.50').waitFor();
  await shootBoth(page, 'income-form');
  await form.getByRole('button', { name: 'Add Income' }).click();
  const [saved] = await rowsWhen(`income?tour_id=eq.${tourId}&select=*`, (found) => found.length === 1);
  assert.deepEqual(
    [saved.guaranteed_net_gbp, saved.agent_commission_amount_gbp, saved.withholding_tax_amount_gbp, saved.buyout_amount_gbp, saved.amount_gbp, saved.exchange_rate_to_gbp, saved.scenario_id],
    [6757.5, 892.5, 1275, 425, 8500, 0.85, defaultScenario.id],
  );

  // A fee received on Sunday 8 June in euros: the dated service's Friday rate.
  const entry = page.getByTestId('income-entry');
  await entry.getByTestId('receipt-received').click();
  const editor = entry.getByTestId('receipt-editor-received');
  await editor.getByLabel('Amount').fill('1234.567');
  await editor.getByRole('button', { name: 'EUR' }).click();
  await editor.getByLabel('Paid on').fill('2025-06-08');
  await editor.getByRole('button', { name: 'Save' }).click();
  await entry.getByText('from €1,234.57 @ 0.8512').waitFor();
  const [received] = await rowsWhen(`income?tour_id=eq.${tourId}&select=*`, (found) => found[0]?.actual_received_gbp != null);
  assert.deepEqual(
    [received.actual_received_gbp, received.actual_received_local, received.actual_received_currency, received.actual_received_rate, received.actual_received_rate_date],
    [1050.86, 1234.567, 'EUR', 0.8512, '2025-06-06'],
  );
  assert.ok(fakes.asked.includes('/dated/2025-06-08?from=EUR&to=GBP'));
  await entry.getByTestId('net-received').getByText('£1,050.86').waitFor();

  // The administrators' check agrees with the server.
  await page.getByText('Income Calculation Debug (Admin Only)').click();
  await page.getByTestId('income-match').getByText('✓ YES').waitFor();
  await shootBoth(page, 'income-list');

  // "Acoustic", copied from the default with its income, then deleted.
  await bar.getByRole('button', { name: 'New Budget Scenario' }).click();
  await page.getByLabel('Scenario Name *').fill('Acoustic');
  assert.ok(await page.getByLabel('Also copy income records to new scenario').isChecked());
  await shootBoth(page, 'scenario-create');
  await page.getByRole('button', { name: 'Create Scenario' }).click();
  const scenarios = await rowsWhen(`budgets?tour_id=eq.${tourId}&select=id,name,is_default`, (found) => found.length === 2);
  const acoustic = scenarios.find((s) => s.name === 'Acoustic');
  const lines = await rowsWhen(`budget_items?tour_id=eq.${tourId}&select=scenario_id,description`, (found) => found.length === 4);
  assert.deepEqual(lines.map((l) => l.scenario_id ?? 'none').sort(), [acoustic.id, acoustic.id, 'none', 'none'].sort());
  const incomes = await rowsWhen(`income?tour_id=eq.${tourId}&select=scenario_id`, (found) => found.length === 2);
  assert.deepEqual(incomes.map((i) => i.scenario_id).sort(), [acoustic.id, defaultScenario.id].sort());
  await bar.getByRole('button', { name: 'Delete scenario' }).waitFor();
  assert.equal(await bar.getByLabel('Scenario', { exact: true }).inputValue(), acoustic.id);
  await shootBoth(page, 'scenario-acoustic');

  await bar.getByRole('button', { name: 'Delete scenario' }).click();
  await page.getByText('Delete scenario "Acoustic"? Budget items will be moved back to the Default Budget.').waitFor();
  await page.getByRole('alertdialog').getByRole('button', { name: 'Delete' }).click();
  await rowsWhen(`budgets?tour_id=eq.${tourId}&select=id`, (found) => found.length === 1);
  const back = await rowsWhen(`budget_items?tour_id=eq.${tourId}&select=scenario_id`, (found) => found.every((l) => l.scenario_id === null));
  assert.deepEqual(back.map((l) => l.scenario_id), [null, null, null, null]);
  // The page goes back to the default scenario, which cannot be deleted (the rows above may land first).
  await bar.getByRole('button', { name: 'Delete scenario' }).waitFor({ state: 'detached' });
  assert.equal(await bar.getByLabel('Scenario', { exact: true }).inputValue(), defaultScenario.id);
  await bar.getByRole('button', { name: 'Rename scenario' }).waitFor();
  assert.deepEqual(alerts.errors, []);
});
