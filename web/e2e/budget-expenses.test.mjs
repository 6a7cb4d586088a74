// The budget page's expense flow in Chromium against the local backend, with the rate services and the
// assistant's model provider on loopback: an iPhone receipt is stored as JPEG and read into the dialog, saved
// with the bank's figure as a new "Taxi" line carrying part of it; an expense in a currency without a known
// rate is saved only once a readable rate is typed, and is then allocated to that line.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { rm } from 'node:fs/promises';
import { resolve } from 'node:path';
import { eventually, readBackendEnv } from './support/accounts.mjs';
import { launchBrowser, moveWithinApp, serveDist } from './support/browser.mjs';
import { ownedTour, signedInBudgetPage } from './support/budgetPages.mjs';
import { buildWithSettings } from './support/buildWithSettings.mjs';
import { startRateFakes } from './support/rateFakes.mjs';
import { shootBoth } from './support/screens.mjs';
import { startExtraServer, startFakeProvider } from '../../backend/tests/features/support/extraServer.mjs';

const HEIC = resolve(import.meta.dirname, 'fixtures/IMG_0001.HEIC');
const READING = { date: '2025-06-08', merchant_name: 'Taxi Co', category: 'misc_expenses', payment_method: 'card', net_amount: 100, vat_amount: 20, total_amount: 120, currency: 'EUR', description: 'Taxi' };

let backend;
let rates;
let provider;
let extra;
let dist;
let site;
let browser;

before(async () => {
  backend = await readBackendEnv();
  rates = await startRateFakes();
  provider = await startFakeProvider(() => ({ status: 200, body: { answer: '```json\n' + JSON.stringify(READING) + '\n```' } }));
  extra = await startExtraServer({ TOURVANE_MODEL_PROVIDER_URL: provider.url, TOURVANE_MODEL_PROVIDER_KEY: 'e2e-model-key' });
  dist = await buildWithSettings(backend, rates.settings, 'tourvane-budget-expenses-');
  site = await serveDist(dist);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await site?.close();
  await extra?.stop();
  await provider?.stop();
  await rates?.close();
  if (dist) await rm(dist, { recursive: true, force: true });
});

test('expenses: a receipt read into the dialog, a new line, a typed rate and an allocation', { timeout: 300000 }, async (t) => {
  const owner = await ownedTour(backend, 'expenses');
  const { page, alerts } = await signedInBudgetPage(t, site, browser.context, owner.email);
  await page.route(`${backend.BACKEND_URL}/functions/v1/invoke-ai`, async (route) => {
    await route.fulfill({ response: await route.fetch({ url: `${extra.url}/functions/v1/invoke-ai` }) });
  });
  await moveWithinApp(page, `/tour-budget?id=${owner.tourId}`);
  await page.getByRole('heading', { name: `${owner.tourName} - Budget` }).waitFor();
  const [scenario] = await eventually(backend, `budgets?tour_id=eq.${owner.tourId}&select=id`);

  // A new expense pays cash; the iPhone picture is stored as JPEG and that JPEG is what the model reads.
  await page.getByRole('button', { name: 'Add Expense' }).click();
  const dialog = page.getByTestId('manual-expense-dialog');
  await dialog.getByRole('heading', { name: 'Add Manual Expense' }).waitFor();
  assert.equal(await dialog.getByLabel('Payment Method').inputValue(), 'cash');
  await dialog.getByTestId('expense-receipt-input').setInputFiles(HEIC);
  await dialog.getByRole('heading', { name: 'Review & Save Expense' }).waitFor();
  await dialog.getByRole('button', { name: 'View Receipt' }).waitFor();
  const sent = provider.requests.at(-1).body;
  assert.equal(sent.documents[0].media_type, 'image/jpeg');
  assert.ok(Buffer.from(sent.documents[0].base64, 'base64').subarray(0, 3).equals(Buffer.from([0xff, 0xd8, 0xff])), 'the model gets JPEG bytes');
  assert.match(sent.prompt, /Czech Republic CZK/);
  const values = async () => Object.fromEntries(await Promise.all(['Name (Merchant)', 'Description *', 'Currency', 'Amount (Net)', 'VAT', 'Payment Method', 'Date *'].map(async (label) => [label, await dialog.getByLabel(label, { exact: true }).inputValue()])));
  assert.deepEqual(await values(), { 'Name (Merchant)': 'Taxi Co', 'Description *': 'Taxi', Currency: 'EUR', 'Amount (Net)': '100', VAT: '20', 'Payment Method': 'credit_card', 'Date *': '2025-06-08' });
  assert.equal(await dialog.getByRole('option', { name: 'GBP (£) - British Pound' }).count(), 1);

  // The bank's figure, a new line and part of the expense allocated to it.
  await dialog.getByLabel('Actual conversion in £').fill('101.50');
  await dialog.getByLabel('Create a new budget line').check();
  await dialog.getByLabel('Allocation Amount (£)').fill('50');
  await shootBoth(page, 'expense-dialog-receipt', { fullPage: false });
  await dialog.getByRole('button', { name: 'Save Expense' }).click();
  await alerts.seen(1);
  assert.equal(alerts[0], '✅ Created misc_expenses line "Taxi" and allocated £50.00');
  const [taxi] = await eventually(backend, `expenses?tour_id=eq.${owner.tourId}&select=id,amount,amount_net,vat_amount,currency,exchange_rate_to_gbp,vendor,payment_method,receipt_url`);
  assert.deepEqual([Number(taxi.amount), Number(taxi.amount_net), Number(taxi.vat_amount), taxi.currency, Number(taxi.exchange_rate_to_gbp), taxi.vendor, taxi.payment_method],
    [101.5, 100, 20, 'EUR', 0.85, 'Taxi Co', 'credit_card']);
  assert.match(taxi.receipt_url, /\.jpg$/);
  const [line] = await eventually(backend, `budget_items?tour_id=eq.${owner.tourId}&select=id,description,total_cost,scenario_id,notes`);
  assert.deepEqual([line.description, Number(line.total_cost), line.scenario_id, line.notes], ['Taxi', 101.5, scenario.id, 'Auto-created from expense: Taxi']);
  const [allocation] = await eventually(backend, `budget_allocations?expense_id=eq.${taxi.id}&select=budget_line_id,budget_line_type,allocated_amount`);
  assert.deepEqual([allocation.budget_line_id, allocation.budget_line_type, Number(allocation.allocated_amount)], [line.id, 'budget_line_item', 50]);

  // 100 EUR + 20 VAT at the service's 0.85 is £102.00, no bank figure needed.
  await page.getByRole('button', { name: 'Add Expense' }).click();
  await dialog.getByLabel('Description *').fill('Catering');
  await dialog.getByLabel('Currency').selectOption('EUR');
  await dialog.getByLabel('Amount (Net)').fill('100');
  await dialog.getByLabel('VAT').fill('20');
  await dialog.getByRole('button', { name: 'Save Expense' }).click();
  await dialog.waitFor({ state: 'hidden' });
  const [catering] = await eventually(backend, `expenses?tour_id=eq.${owner.tourId}&description=eq.Catering&select=amount`);
  assert.equal(Number(catering.amount), 102);

  // No rate is known for koruna: a dismissed or unreadable answer saves nothing and keeps the dialog.
  await page.getByRole('button', { name: 'Add Expense' }).click();
  await dialog.getByLabel('Description *').fill('Dinner');
  await dialog.getByLabel('Currency').selectOption('CZK');
  await dialog.getByLabel('Amount (Net)').fill('300');
  await dialog.getByLabel('Allocate to budget line after saving').check();
  const question = page.getByRole('alertdialog');
  for (const answer of [null, 'abc']) {
    await dialog.getByRole('button', { name: 'Save Expense' }).click();
    await question.getByText('Could not fetch exchange rate. Please enter CZK to GBP rate (how many GBP one CZK is worth):').waitFor();
    if (answer === null) await question.getByRole('button', { name: 'Cancel' }).click();
    else {
      await question.getByLabel('Exchange rate').fill(answer);
      await question.getByRole('button', { name: 'Use rate' }).click();
    }
    await question.waitFor({ state: 'hidden' });
    await dialog.getByRole('heading', { name: 'Add Manual Expense' }).waitFor();
  }
  await dialog.getByRole('button', { name: 'Save Expense' }).click();
  await question.getByLabel('Exchange rate').fill('0.04');
  await shootBoth(page, 'expense-rate-question', { fullPage: false });
  await question.getByRole('button', { name: 'Use rate' }).click();

  // Saved at the typed rate, then allocated to the Taxi line.
  const allocate = page.getByTestId('allocate-expense-dialog');
  await allocate.getByRole('heading', { name: 'Allocate to Budget Line' }).waitFor();
  const dinners = await eventually(backend, `expenses?tour_id=eq.${owner.tourId}&description=eq.Dinner&select=id,amount,exchange_rate_to_gbp`);
  assert.equal(dinners.length, 1, 'the refused answers saved nothing');
  assert.deepEqual([Number(dinners[0].amount), Number(dinners[0].exchange_rate_to_gbp)], [12, 0.04]);
  assert.equal(await allocate.getByLabel('Allocated Amount').inputValue(), '12');
  await allocate.getByRole('button', { name: 'Allocate' }).click();
  await alerts.seen(2);
  assert.equal(alerts[1], 'Please select a budget line');
  await allocate.getByRole('tab', { name: 'Misc Expenses' }).click();
  await allocate.getByRole('button', { name: /Taxi/ }).click();
  await allocate.getByLabel('Allocated Amount').fill('10');
  await shootBoth(page, 'expense-allocate', { fullPage: false });
  await allocate.getByRole('button', { name: 'Allocate' }).click();
  await alerts.seen(3);
  assert.equal(alerts[2], '✅ Expense allocated to budget line');
  const [dinnerAllocation] = await eventually(backend, `budget_allocations?expense_id=eq.${dinners[0].id}&select=budget_line_id,allocated_amount`);
  assert.deepEqual([dinnerAllocation.budget_line_id, Number(dinnerAllocation.allocated_amount)], [line.id, 10]);
});
