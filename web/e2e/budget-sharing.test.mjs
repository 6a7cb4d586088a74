// Budget share links, the assistant on the Income tab and the income form's deal-notes analysis in Chromium
// against the built front end and the local backend: an editor shares the default scenario from the Summary
// ("Share live link"), sees the address once, opens the read-only page (the line and its exact figures), finds
// "1 view" on reopening, revokes the link (the address answers 404); then, with a fake model provider on
// loopback behind a second server instance, the Income tab's assistant adds a show fee and "✨ Analyze with AI"
// fills the deductions from the deal notes.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { randomUUID } from 'node:crypto';
import { eventually, insertAsService, readBackendEnv } from './support/accounts.mjs';
import { moveWithinApp } from './support/browser.mjs';
import { ownedTour, signedInBudgetPage } from './support/budgetPages.mjs';
import { shootBoth } from './support/screens.mjs';
import { useSite } from './support/harness.mjs';
import { routeAssistantToFake, useFakeModel } from './support/modelFakes.mjs';

const shared = useSite();

/** Canned answers by what the prompt asks about. */
const ANSWERS = [
  ['add the harbour festival fee', { actions: [{ type: 'create', entity: 'Income', confidence: 96, data: { description: 'Harbour Festival', date: '2026-09-03', amount: 4200, currency: 'GBP' } }], summary: 'One show fee' }],
  ['analyze the following deal notes', { withholding_tax_rate: 15, agent_commission_rate: 10, buyout_amount: 500, country: 'Germany', explanation: '15% German withholding, 10% agent commission, €500 buyout' }],
];

let backend;
before(async () => {
  backend = await readBackendEnv();
});
const fake = useFakeModel(ANSWERS);

/** The recipient's page in both colour schemes (it follows the browser's, not the app's theme). */
async function shootPlainPage(page, name) {
  const folder = process.env.TOURVANE_SCREENSHOT_DIR;
  if (!folder) return;
  await mkdir(folder, { recursive: true });
  for (const scheme of ['dark', 'light']) {
    await page.emulateMedia({ colorScheme: scheme });
    await page.screenshot({ path: `${folder}/${name}-${scheme}.png`, fullPage: true });
  }
}

test('budget share link: created once, opened read-only, counted, revoked', { timeout: 240000 }, async (t) => {
  const owner = await ownedTour(backend, 'budget-share');
  const { page } = await signedInBudgetPage(t, shared.site, shared.browser.context, owner.email);
  await moveWithinApp(page, `/tour-budget?id=${owner.tourId}`);
  await page.getByRole('heading', { name: `${owner.tourName} - Budget` }).waitFor();
  const [scenario] = await eventually(backend, `budgets?tour_id=eq.${owner.tourId}&select=id`);
  await insertAsService(backend, 'salary_line_items', { id: randomUUID(), tour_id: owner.tourId, scenario_id: scenario.id, crew_name: 'Sam <Lead>', role: 'Tour manager', total_cost: 1234.5, notes: 'Paid weekly' });

  await page.getByRole('button', { name: 'Share live link' }).click();
  const dialog = page.getByTestId('share-budget-dialog');
  await dialog.getByText('No active shares yet.').waitFor();
  assert.equal(await dialog.getByLabel('Scenario').inputValue(), scenario.id, 'starts on the current scenario');
  // A password shorter than 8 characters cannot be sent; the form says so.
  await dialog.getByLabel('Password (optional)').fill('seven77');
  await dialog.getByText('At least 8 characters.', { exact: false }).waitFor();
  assert.equal(await dialog.getByRole('button', { name: 'Generate share link' }).isDisabled(), true, 'a short password is not sent');
  await dialog.getByLabel('Password (optional)').fill('   ');
  await dialog.getByText('Notes', { exact: true }).click();
  await shootBoth(page, 'budget-share-dialog', { fullPage: false });
  await dialog.getByRole('button', { name: 'Generate share link' }).click();
  await dialog.getByText('Share link created. Copy it now — for security, this URL is shown').waitFor();
  const url = await dialog.getByLabel('Share link').inputValue();
  assert.match(url, /\/share\/budget\/[A-Za-z0-9_-]{43}$/);
  const entry = dialog.getByTestId('active-budget-share');
  await entry.getByText('Default Budget').waitFor();
  await entry.getByText('Not yet viewed').waitFor();
  assert.equal(await entry.getByTitle('Password protected').count(), 0, 'a blank password is no password');
  await shootBoth(page, 'budget-share-created', { fullPage: false });

  // The recipient opens the address in a new tab: the budget, read-only, without the hidden notes.
  const popup = page.waitForEvent('popup');
  await dialog.getByRole('button', { name: 'Open in new tab' }).click();
  const recipient = await popup;
  await recipient.waitForLoadState();
  assert.equal(recipient.url(), url);
  const body = await recipient.locator('body').innerText();
  for (const text of [owner.tourName, 'Default Budget', 'Live budget', 'Sam <Lead>', 'Tour manager', '£1,234.50', '+£1,234.50']) {
    assert.ok(body.includes(text), `the page shows ${text}`);
  }
  assert.ok(!body.includes('Paid weekly'), 'hidden notes stay out');
  await shootPlainPage(recipient, 'budget-share-recipient');
  await recipient.close();

  // Reopened, the dialog reads the list again: one view; revoking ends the link.
  await page.keyboard.press('Escape');
  await page.getByRole('button', { name: 'Share live link' }).click();
  await entry.getByText('1 view', { exact: false }).waitFor();
  await entry.getByRole('button', { name: 'Revoke this share' }).click();
  await page.getByText('The link will stop working immediately for anyone who has it.').waitFor();
  await page.getByRole('button', { name: 'Revoke', exact: true }).click();
  await dialog.getByText('No active shares yet.').waitFor();
  assert.equal((await fetch(url)).status, 404);
});

test('Income tab: the assistant adds a show fee; "Analyze with AI" reads the deal notes', { timeout: 240000 }, async (t) => {
  const owner = await ownedTour(backend, 'income-assistant');
  const { page, alerts } = await signedInBudgetPage(t, shared.site, shared.browser.context, owner.email);
  await routeAssistantToFake(page, backend, fake);
  await moveWithinApp(page, `/tour-budget?id=${owner.tourId}`);
  await page.getByRole('heading', { name: `${owner.tourName} - Budget` }).waitFor();
  const [scenario] = await eventually(backend, `budgets?tour_id=eq.${owner.tourId}&select=id`);
  await page.getByRole('tab', { name: 'Income' }).click();
  const tab = page.getByTestId('income-tab');

  const panel = page.getByTestId('budget-assistant');
  await panel.getByLabel('Instruction').fill('Add the Harbour Festival fee of £4,200 on 3 September');
  await panel.getByRole('button', { name: 'Suggest changes' }).click();
  const review = panel.getByTestId('assistant-review');
  await review.getByText('Harbour Festival — 2026-09-03').waitFor();
  await review.getByRole('button', { name: 'Add 1 item' }).click();
  await panel.getByTestId('assistant-message').getByText('Added 1 item', { exact: true }).waitFor();
  const [income] = await eventually(backend, `income?tour_id=eq.${owner.tourId}&description=eq.Harbour%20Festival&select=amount,amount_gbp,net_income_gbp,scenario_id`);
  assert.deepEqual([Number(income.amount), Number(income.amount_gbp), Number(income.net_income_gbp), income.scenario_id], [4200, 4200, 4200, scenario.id]);
  await tab.getByText('Harbour Festival').first().waitFor();
  await shootBoth(page, 'income-tab-assistant', { fullPage: false });

  await tab.getByRole('button', { name: 'Add Show Income' }).click();
  const form = page.getByTestId('income-form');
  await form.getByLabel('Description *').fill('Berlin Columbiahalle');
  await form.getByLabel('Currency').selectOption('EUR');
  const analyse = form.getByRole('button', { name: '✨ Analyze with AI' });
  assert.equal(await analyse.count(), 0, 'no button without notes and an amount');
  await form.getByLabel('Deal Notes').fill('10% agency, 15% German withholding, €500 buyout');
  await form.getByLabel('✓ Guaranteed Amount').fill('10000');
  await analyse.click();
  await alerts.seen(1);
  assert.equal(alerts.at(-1), 'AI Analysis: 15% German withholding, 10% agent commission, €500 buyout');
  assert.match(fake.provider.requests.at(-1).body.prompt, /show fee of 10000 EUR:\n\nDeal Notes:\n10% agency/);
  assert.equal(await form.getByLabel('Apply tax withholding').isChecked(), true);
  assert.equal(await form.getByLabel('Country').inputValue(), 'Germany');
  assert.equal(await form.getByLabel('Withholding Tax Rate (%)').inputValue(), '15');
  assert.equal(await form.getByLabel('Agent Commission (%)').inputValue(), '10');
  assert.equal(await form.getByLabel('Buyout Amount').inputValue(), '500');
  await form.getByLabel('Deal Notes').scrollIntoViewIfNeeded();
  await shootBoth(page, 'income-form-analyzed', { fullPage: false });
});
