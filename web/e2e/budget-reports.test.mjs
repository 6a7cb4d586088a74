// The budget reports in Chromium against the local backend: the workbook from the page's own button and from
// the Summary, read back as a spreadsheet; the close-out PDF through "Export options" and its preview, read
// back as text; and the routing page, once turned off, staying off for the next export.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import ExcelJS from 'exceljs';
import { createConfirmedAccount, insertAsService, readBackendEnv, uniqueEmail, updateAsService } from './support/accounts.mjs';
import { launchBrowser, moveWithinApp, serveDist } from './support/browser.mjs';
import { watchedPage } from './support/harness.mjs';
import { pdfText } from './support/pdfText.mjs';
import { shootBoth } from './support/screens.mjs';
import { signIn } from './landing-page.mjs';
import { collectMessages } from './support/feedback.mjs';
import { exportedShown, watchedExport } from './support/exportProgress.mjs';

const PASSWORD = 'report-walk-1';

let backend;
let site;

before(async () => {
  backend = await readBackendEnv();
  site = await serveDist();
});

after(async () => {
  await site?.close();
});

/** An administrator and a tour with a taxi line of 10.999, a mileage line and an income entry in euros. */
async function reportTour() {
  const email = uniqueEmail('reports');
  const ownerId = await createConfirmedAccount(backend, { email, password: PASSWORD, fullName: 'Report Owner' });
  await updateAsService(backend, 'profiles', ownerId, { role: 'admin' });
  const artistId = randomUUID();
  const artistName = `Report Band ${artistId.slice(0, 8)}`;
  await insertAsService(backend, 'artists', { id: artistId, name: artistName, owner_email: email });
  await insertAsService(backend, 'artist_members', { id: randomUUID(), artist_id: artistId, user_id: ownerId, role: 'admin' });
  const tourId = randomUUID();
  const tourName = `Close Out ${tourId.slice(0, 4)}`;
  await insertAsService(backend, 'tours', {
    id: tourId, name: tourName, artist_id: artistId, artist_name: artistName, status: 'active', start_date: '2025-06-05', end_date: '2025-06-07', created_by: email,
  });
  await insertAsService(backend, 'budget_items', { id: randomUUID(), tour_id: tourId, category: 'misc_expenses', description: 'Taxi', quantity: 1, unit_cost: 10.999, total_cost: 10.999, order: 0 });
  await insertAsService(backend, 'bus_expense_items', {
    id: randomUUID(), tour_id: tourId, expense_type: 'mileage', description: 'Van miles', miles_driven: 240, diesel_price_per_litre: 1.5, calculated_diesel_cost: 68.19, total_cost: 68.19, order: 0,
  });
  await insertAsService(backend, 'income', {
    id: randomUUID(), tour_id: tourId, date: '2025-06-06', description: 'Paris Olympia', currency: 'EUR', exchange_rate_to_gbp: 0.85, guaranteed_amount: 10000, amount: 10000,
    amount_gbp: 8500, guaranteed_amount_gbp: 8500, guaranteed_net_gbp: 6757.5, net_income_gbp: 6757.5, agent_commission_rate: 10, agent_commission_amount_gbp: 892.5,
    withholding_tax_rate: 15, withholding_tax_amount_gbp: 1275,
  });
  await insertAsService(backend, 'tour_dates', { id: randomUUID(), tour_id: tourId, date: '2025-06-06', name: 'Olympia', city: 'Paris', country: 'France', day_type: 'show_day' });
  const receipt = await uploadAs(email, `receipts/${tourId}.jpg`);
  await insertAsService(backend, 'expenses', {
    id: randomUUID(), tour_id: tourId, amount: 85, vendor: 'Total Energies', category: 'fuel', payment_method: 'credit_card', original_currency: 'EUR', original_amount: 100,
    exchange_rate_to_gbp: 0.85, expense_date: '2025-06-06', receipt_url: receipt,
  });
  return { email, tourId, tourName, artistName };
}

/** A private file stored by the user, as the receipt upload stores it; answers its stored address. */
async function uploadAs(email, path) {
  const login = await fetch(`${backend.BACKEND_URL}/auth/v1/token?grant_type=password`, {
    method: 'POST',
    headers: { apikey: backend.BACKEND_PUBLIC_KEY, 'content-type': 'application/json' },
    body: JSON.stringify({ email, password: PASSWORD }),
  });
  const { access_token: token } = await login.json();
  const stored = await fetch(`${backend.BACKEND_URL}/storage/v1/object/uploads/${path}`, {
    method: 'POST',
    headers: { apikey: backend.BACKEND_PUBLIC_KEY, authorization: `Bearer ${token}`, 'content-type': 'image/jpeg' },
    body: new Uint8Array([0xff, 0xd8, 0xff, 0xd9]),
  });
  assert.ok(stored.ok, `storing the receipt: ${stored.status}`);
  return `${backend.BACKEND_URL}/storage/v1/object/authenticated/uploads/${path}`;
}

test('budget reports: the workbook and the close-out PDF from the budget page', { timeout: 300000 }, async (t) => {
  const { email, tourId, tourName, artistName } = await reportTour();
  const browser = await launchBrowser();
  const page = await watchedPage(t, browser.context, { close: () => browser.close() });
  await page.setViewportSize({ width: 1280, height: 800 });
  const alerts = await collectMessages(page);
  await signIn(page, site.url, email, PASSWORD);
  await moveWithinApp(page, `/tour-budget?id=${tourId}`);
  await page.getByRole('heading', { name: `${tourName} - Budget` }).waitFor();

  // The workbook from the page's own button (ready once the budget is read), read back.
  const excelButton = page.getByRole('button', { name: 'Export Excel' });
  await excelButton.and(page.locator(':enabled')).waitFor();
  await shootBoth(page, 'budget-export-buttons', { fullPage: false });
  const [sheet] = await Promise.all([page.waitForEvent('download'), excelButton.click()]);
  assert.equal(sheet.suggestedFilename(), `${tourName} - Budget (Default Budget).xlsx`);
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(await readFile(await sheet.path()));
  assert.deepEqual(book.worksheets.map((s) => s.name), ['Summary', 'Salaries', 'Accommodation', 'Bus & Trucking', 'Other Expenses', 'Income', 'Actual Expenses']);
  const spent = book.getWorksheet('Actual Expenses').getRow(3);
  assert.equal(spent.getCell(6).value, 'EUR 100.00');
  assert.match(spent.getCell(8).value.hyperlink, new RegExp(`/storage/v1/object/sign/uploads/receipts/${tourId}\\.jpg\\?`), 'the receipt is signed for the workbook');
  const mileage = book.getWorksheet('Bus & Trucking').getRow(3);
  assert.deepEqual([mileage.getCell(1).value, mileage.getCell(4).value, mileage.getCell(5).value, mileage.getCell(6).value], ['Mileage', 1.5, 240, 68.19]);
  assert.equal(book.getWorksheet('Summary').getCell('A1').value, `${artistName} - ${tourName}`);

  // The Summary's export card: the workbook again, then the PDF through its options.
  const exports = page.getByTestId('summary-exports');
  await exports.scrollIntoViewIfNeeded();
  await shootBoth(page, 'summary-export-card', { fullPage: false });
  const [again] = await Promise.all([page.waitForEvent('download'), exports.getByRole('button', { name: /Spreadsheet \(Excel\)/ }).click()]);
  assert.equal(again.suggestedFilename(), `${tourName} - Budget (Default Budget).xlsx`);
  await exports.getByRole('button', { name: /Final Report \(PDF\)/ }).click();
  const options = page.getByRole('dialog', { name: 'Export options' });
  const routing = options.getByLabel(/Include routing page/);
  assert.equal(await routing.isChecked(), true, 'the routing page is on by default');
  await routing.uncheck();
  await shootBoth(page, 'report-export-options', { fullPage: false });
  // The PDF is made with its progress shown on the pressed entry and at the foot of the window.
  await watchedExport(page, () => options.getByRole('button', { name: 'Generate PDF' }).click(), { progress: 'Generating PDF...', button: /^Generating PDF\.\.\./, shot: 'report-export-progress' });
  const preview = page.getByRole('dialog', { name: 'Budget summary — preview & export' });
  await preview.locator('canvas').first().waitFor();
  await shootBoth(page, 'report-preview', { fullPage: false });
  const [pdf] = await Promise.all([page.waitForEvent('download'), preview.getByRole('button', { name: 'Download' }).click()]);
  assert.equal(pdf.suggestedFilename(), `${tourName} - Budget Summary.pdf`);
  await exportedShown(page, `${tourName} - Budget Summary.pdf`);
  await shootBoth(page, 'report-exported', { fullPage: false });
  const { pages, links } = await pdfText(await pdf.path());
  assert.equal(links.length, 1);
  assert.match(links[0], new RegExp(`/storage/v1/object/sign/uploads/receipts/${tourId}\\.jpg\\?`), 'the receipt is linked, signed');
  const text = pages.flat();
  for (const expected of ['£10.99', '£68.19', 'Income Schedule', 'Ccy', 'Local Amt', 'Rate', '1 EUR = £0.8500', 'Scenario: Default Budget']) assert.ok(text.some((s) => s.includes(expected)), expected);
  assert.equal(text[text.indexOf('CARD EXPENSES') + 1], '£85.00', 'a credit-card expense counts as a card expense');
  assert.equal(text.includes('Routing'), false, 'no routing page when it was turned off');
  assert.equal(pages.at(-1).at(-1), 'Generated from Tourvane • ' + artistName);

  // The page's own "Export Summary" opens the same options, the routing page still off.
  await page.getByRole('button', { name: 'Export Summary' }).click();
  assert.equal(await options.getByLabel(/Include routing page/).isChecked(), false);
  assert.equal(await page.evaluate(() => localStorage.getItem('budgetPdfIncludeRouting')), 'false');
  await options.getByRole('button', { name: 'Cancel' }).click();
  await options.waitFor({ state: 'hidden' });
  assert.deepEqual(alerts.errors, []);
});
