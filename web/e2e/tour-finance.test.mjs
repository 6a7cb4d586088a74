// The tour detail page's money in Chromium against the local backend, with the assistant's model provider
// on loopback: a photographed euro receipt is read into the expense form, which refuses to save while the
// assistant gives no rate and saves at the rate it then gives; the expense is spread over two budget lines and
// then moved to one; an income is added and listed in the "Income" tab, and its settlement is attached and
// opened.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { rm } from 'node:fs/promises';
import { eventually, insertAsService, readBackendEnv, serviceRows } from './support/accounts.mjs';
import { launchBrowser, moveWithinApp, serveDist } from './support/browser.mjs';
import { ownedTour, signedInBudgetPage } from './support/budgetPages.mjs';
import { buildWithSettings } from './support/buildWithSettings.mjs';
import { startRateFakes } from './support/rateFakes.mjs';
import { routeAssistantToFake, useFakeModel } from './support/modelFakes.mjs';
import { shootBoth } from './support/screens.mjs';
import { receiptPicture } from './support/receiptPictures.mjs';

const READING = { date: '2026-07-05', description: 'G7 Taxi', amount_net: 100, vat_amount: null, currency: 'EUR', location: 'Paris' };
// The rate the fake model gives is changed by the walk: first an answer without a number.
const RATE = ['exchange rate', 'I cannot look that up.'];
const fake = useFakeModel([RATE, ['read the attached document', JSON.stringify(READING)]]);

let backend;
let rates;
let dist;
let site;
let browser;

before(async () => {
  backend = await readBackendEnv();
  rates = await startRateFakes();
  dist = await buildWithSettings(backend, rates.settings, 'tourvane-tour-finance-');
  site = await serveDist(dist);
  browser = await launchBrowser({}, { pdfViewer: true });
});

after(async () => {
  await browser?.close();
  await site?.close();
  await rates?.close();
  if (dist) await rm(dist, { recursive: true, force: true });
});


async function budgetLine(tourId, description, total) {
  const id = randomUUID();
  await insertAsService(backend, 'budget_items', { id, tour_id: tourId, category: 'misc_expenses', description, quantity: 1, unit_cost: total, total_cost: total });
  return id;
}

test('tour finance: an expense from a receipt, allocated over two lines and re-allocated, and an income', { timeout: 400000 }, async (t) => {
  const owner = await ownedTour(backend, 'finance');
  await insertAsService(backend, 'artist_permissions', { id: randomUUID(), user_email: owner.email, artist_name: owner.artistName, artist_id: owner.artistId, permission_level: 'editor' });
  const transport = await budgetLine(owner.tourId, 'Ground transport', 100);
  const catering = await budgetLine(owner.tourId, 'Catering', 60);
  await insertAsService(backend, 'salary_line_items', {
    id: randomUUID(), tour_id: owner.tourId, crew_name: 'Sam', role: 'FOH', total_cost: 1250, number_of_show_days: 4, number_of_travel_days: 1,
  });
  const { page } = await signedInBudgetPage(t, site, browser.context, owner.email);
  await routeAssistantToFake(page, backend, fake, ['invoke-ai', 'extract-file-data']);
  await moveWithinApp(page, `/tour-detail?id=${owner.tourId}`);
  await page.getByRole('heading', { name: 'Budget Summary' }).waitFor();

  // The form: a salary names its crew member from the budget; the receipt fills the rest.
  await page.getByRole('button', { name: 'Add Expense' }).first().click();
  const form = page.getByTestId('tour-expense-form');
  await form.getByLabel('Category').selectOption('salaries');
  await form.getByLabel('Crew Member').selectOption('Sam - FOH');
  await form.getByText('4 show + 1 travel days').waitFor();
  await shootBoth(page, 'tour-expense-crew', { fullPage: false });
  assert.equal(await form.getByLabel('Payment Method').inputValue(), 'credit_card');
  assert.equal(await form.getByTestId('tour-camera-input').getAttribute('capture'), 'environment');
  await form.getByLabel('Category').selectOption('misc_expenses');
  await form.getByTestId('tour-receipt-input').setInputFiles(await receiptPicture(page, { width: 1200, height: 800, text: 'G7 TAXI  EUR 100.00', name: 'IMG_3001.png' }));
  await form.getByText('IMG_3001.png').waitFor();
  const read = fake.provider.requests.find((r) => Array.isArray(r.body?.documents));
  assert.deepEqual(Object.keys(read.body.response_json_schema.properties).sort(), ['amount_net', 'currency', 'date', 'description', 'location', 'vat_amount']);
  const values = async () =>
    Promise.all(['Date *', 'Description *', 'Amount (Net) *', 'Currency', 'Location'].map((label) => form.getByLabel(label, { exact: true }).inputValue()));
  assert.deepEqual(await values(), ['2026-07-05', 'G7 Taxi', '100', 'EUR', 'Paris']);
  await form.getByText('EUR 100.00').waitFor();

  // No rate in the assistant's answer: nothing is saved and the form keeps what it holds.
  await form.getByRole('button', { name: 'Add Expense' }).click();
  await form.getByRole('alert').getByText('Could not get an exchange rate for EUR; the expense was not saved.').waitFor();
  assert.deepEqual(await values(), ['2026-07-05', 'G7 Taxi', '100', 'EUR', 'Paris']);
  await shootBoth(page, 'tour-expense-form');

  // With a rate, 100 EUR is stored as £85 in EUR, dated in both fields, with its receipt.
  RATE[1] = 'Approximately 0.85';
  await form.getByRole('button', { name: 'Add Expense' }).click();
  await form.waitFor({ state: 'hidden' });
  const expenses = await eventually(backend, `expenses?tour_id=eq.${owner.tourId}&select=id,amount,currency,exchange_rate_to_gbp,amount_net,vat_amount,date,expense_date,payment_method,location,receipt_url`);
  assert.equal(expenses.length, 1, 'only the save with a rate wrote an expense');
  const [taxi] = expenses;
  assert.deepEqual(
    [Number(taxi.amount), taxi.currency, Number(taxi.exchange_rate_to_gbp), Number(taxi.amount_net), Number(taxi.vat_amount), taxi.date, taxi.expense_date, taxi.payment_method, taxi.location],
    [85, 'EUR', 0.85, 100, 0, '2026-07-05', '2026-07-05', 'credit_card', 'Paris'],
  );
  assert.match(taxi.receipt_url, /\/storage\/v1\/object\/authenticated\/uploads\/receipts\//);
  await page.getByRole('button', { name: 'View Receipts (1)' }).waitFor();

  // Spread over two lines to the cent.
  await page.getByRole('tab', { name: 'Expenses' }).click();
  const card = page.getByTestId('tour-expense-list').getByRole('listitem').filter({ hasText: 'G7 Taxi' });
  await card.getByText('£85.00').waitFor();
  await shootBoth(page, 'tour-expense-list');
  await card.getByRole('button', { name: 'Allocate to budget line' }).click();
  const dialog = page.getByTestId('allocation-dialog');
  const allocate = async (label, amount) => {
    await dialog.getByLabel('Budget Line').selectOption({ label });
    await dialog.getByLabel('Amount (£)').fill(amount);
    await dialog.getByRole('button', { name: 'Add Allocation' }).click();
  };
  await allocate('Ground transport (misc_expenses)', '40.40');
  assert.equal(await dialog.getByTestId('allocation-remaining').innerText(), '£44.60');
  assert.equal(await dialog.getByRole('button', { name: 'Confirm Allocation' }).isDisabled(), true);
  await allocate('Catering (misc_expenses)', '44.60');
  assert.equal(await dialog.getByTestId('allocation-remaining').innerText(), '£0.00');
  await dialog.getByText('Budgeted: £60.00 | Current Actual: £0.00').waitFor();
  await shootBoth(page, 'tour-expense-allocation', { fullPage: false });
  await dialog.getByRole('button', { name: 'Confirm Allocation' }).click();
  await dialog.waitFor({ state: 'hidden' });
  const allocationsOf = `budget_allocations?expense_id=eq.${taxi.id}&select=budget_line_type,budget_line_id,allocated_amount,tour_id&order=allocated_amount`;
  const split = await eventually(backend, allocationsOf, (rows) => rows.length === 2);
  assert.deepEqual(split.map((r) => [r.budget_line_type, r.budget_line_id, Number(r.allocated_amount), r.tour_id]), [
    ['budget_line_item', transport, 40.4, owner.tourId],
    ['budget_line_item', catering, 44.6, owner.tourId],
  ]);
  const actuals = (ready) => eventually(backend, `budget_items?tour_id=eq.${owner.tourId}&select=description,actual_amount&order=description`, ready);
  const actualOf = (rows) => rows.map((r) => [r.description, Number(r.actual_amount)]);
  assert.deepEqual(actualOf(await actuals((rows) => rows.every((r) => r.actual_amount !== null))), [['Catering', 44.6], ['Ground transport', 40.4]]);

  // Allocating it again replaces the split: the new row first, then the old ones go, and the lines follow.
  await card.getByRole('button', { name: 'Allocate to budget line' }).click();
  await dialog.getByText("Confirming replaces this expense's 2 earlier allocations.").waitFor();
  await allocate('Ground transport (misc_expenses)', '85');
  await dialog.getByRole('button', { name: 'Confirm Allocation' }).click();
  await dialog.waitFor({ state: 'hidden' });
  const moved = await eventually(backend, allocationsOf, (rows) => rows.length === 1);
  assert.deepEqual(moved.map((r) => [r.budget_line_id, Number(r.allocated_amount)]), [[transport, 85]]);
  assert.deepEqual(actualOf(await actuals((rows) => Number(rows[0].actual_amount) === 0)), [['Catering', 0], ['Ground transport', 85]]);

  // An income through the form above the tabs, listed in the "Income" tab; "Add Expense" closes its form.
  await page.getByRole('button', { name: 'Add Income' }).first().click();
  const incomeForm = page.getByTestId('income-form');
  await page.getByRole('button', { name: 'Add Expense' }).first().click();
  await incomeForm.waitFor({ state: 'hidden' });
  await page.getByRole('button', { name: 'Add Income' }).first().click();
  assert.equal(await form.count(), 0, 'one form at a time');
  await incomeForm.getByLabel('Description *').fill('Paris Olympia');
  await incomeForm.getByLabel('✓ Guaranteed Amount').fill('1000');
  await incomeForm.getByLabel('Date *').fill('2026-09-02');
  await incomeForm.getByRole('button', { name: 'Add Income' }).click();
  await incomeForm.waitFor({ state: 'hidden' });
  const [income] = await eventually(backend, `income?tour_id=eq.${owner.tourId}&select=description,amount,currency,net_income_gbp`);
  assert.deepEqual([income.description, Number(income.amount), income.currency, Number(income.net_income_gbp)], ['Paris Olympia', 1000, 'GBP', 1000]);
  await page.getByRole('tab', { name: 'Income' }).click();
  await page.getByTestId('income-list').getByText('Paris Olympia').waitFor();
  const tiles = page.getByTestId('finance-tiles');
  await tiles.getByText('£1,000.00').first().waitFor();
  await tiles.getByText('£85.00').first().waitFor();
  await shootBoth(page, 'tour-finance-income');
  assert.equal((await serviceRows(backend, `expenses?tour_id=eq.${owner.tourId}&select=id`)).length, 1);

  // The show's settlement is attached to the entry, listed by its name and opened through a signed link.
  const entry = page.getByTestId('income-list').getByRole('listitem').filter({ hasText: 'Paris Olympia' });
  const settlement = Buffer.from('%PDF-1.4\n% Olympia settlement 2026-09-02\n%%EOF\n');
  await entry.locator('input[type=file]').setInputFiles({ name: 'olympia-settlement.pdf', mimeType: 'application/pdf', buffer: settlement });
  await page.getByText('Settlement attached').waitFor();
  const [attached] = await eventually(backend, `income?tour_id=eq.${owner.tourId}&select=settlement_url,settlement_name`, (rows) => rows[0]?.settlement_url);
  assert.equal(attached.settlement_name, 'olympia-settlement.pdf');
  const listed = entry.getByRole('button', { name: 'olympia-settlement.pdf' });
  await listed.waitFor();
  await shootBoth(page, 'tour-finance-settlement', { fullPage: false });
  const opened = page.waitForEvent('popup');
  await listed.click();
  const viewer = await opened;
  const signed = new URL(viewer.url());
  assert.match(signed.pathname, /\/storage\/v1\/object\/sign\/uploads\/.+olympia-settlement\.pdf$/);
  const expires = JSON.parse(Buffer.from(signed.searchParams.get('token').split('.')[1], 'base64url').toString());
  assert.ok(expires.exp - Math.floor(Date.now() / 1000) > 300, 'the link outlasts a one-time view');
  const fetched = await fetch(signed);
  assert.equal(fetched.status, 200);
  assert.deepEqual(Buffer.from(await fetched.arrayBuffer()), settlement);
  await viewer.close();
});
