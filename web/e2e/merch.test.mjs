// The merch pages in Chromium against the local backend, with the exchange-rate services and the assistant's
// model provider on loopback: the inventory (an item with variants, prices and stock, an adjustment, a
// reconcile, a spreadsheet import, the inventory CSV, a deletion) and a show night (a sale by hand, a terminal
// summary read by the assistant, a comp, a signed seller payment, the push to cash tracker and budget, twice,
// and a sale deleted again). The front end is built for this file with the rate fake's addresses.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { readFile, rm } from 'node:fs/promises';
import { eventually, insertAsService, readBackendEnv, updateAsService } from './support/accounts.mjs';
import { exportedShown, watchedExport } from './support/exportProgress.mjs';
import { pdfWords } from './support/pdfText.mjs';
import { launchBrowser, moveWithinApp, serveDist } from './support/browser.mjs';
import { buildWithSettings } from './support/buildWithSettings.mjs';
import { ownedTour, signedInBudgetPage } from './support/budgetPages.mjs';
import { dragOver, dropFiles } from './support/drops.mjs';
import { startRateFakes } from './support/rateFakes.mjs';
import { shootBoth } from './support/screens.mjs';
import { startExtraServer, startFakeProvider } from '../../backend/tests/features/support/extraServer.mjs';

let backend;
let fakes;
let dist;
let site;
let browser;
let provider;
let extra;

const TERMINAL_ANSWER = [
  'Here are the sales from the SumUp summary:',
  '```json',
  JSON.stringify([
    { item: 'Tour Tee', variant: 'l', quantity: 1, unit_price: 25, currency: 'GBP', payment_method: 'card' },
    { item: 'Tour Tee', variant: 'l', quantity: 2, unit_price: 25, currency: 'GBP', payment_method: 'card' },
    { item: 'Tour Tee', variant: 'l', quantity: 1, unit_price: 25, currency: 'GBP', payment_method: 'card' },
  ]),
  '```',
].join('\n');

before(async () => {
  backend = await readBackendEnv();
  fakes = await startRateFakes();
  provider = await startFakeProvider(() => ({ status: 200, body: { answer: TERMINAL_ANSWER } }));
  extra = await startExtraServer({ TOURVANE_MODEL_PROVIDER_URL: provider.url, TOURVANE_MODEL_PROVIDER_KEY: 'e2e-model-key' });
  dist = await buildWithSettings(backend, fakes.settings, 'tourvane-merch-');
  site = await serveDist(dist);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await site?.close();
  await extra?.stop();
  await provider?.stop();
  await fakes?.close();
  if (dist) await rm(dist, { recursive: true, force: true });
});

const rows = (path, ready) => eventually(backend, path, ready);
const byVariant = (found) => Object.fromEntries(found.map((r) => [r.variant, [r.quantity_on_hand, r.starting_quantity]]));

// A 1 × 1 PNG: the artist's logo, stored privately and readable through the artist's row.
const LOGO = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==', 'base64');

async function storeLogo(artistId) {
  const path = `logos/${artistId}.png`;
  const stored = await fetch(`${backend.BACKEND_URL}/storage/v1/object/uploads/${path}`, {
    method: 'POST',
    headers: { apikey: backend.BACKEND_SERVICE_KEY, authorization: `Bearer ${backend.BACKEND_SERVICE_KEY}`, 'content-type': 'image/png' },
    body: LOGO,
  });
  assert.ok(stored.ok, `storing the logo: ${stored.status} ${await stored.text()}`);
  await updateAsService(backend, 'artists', artistId, { logo_url: `${backend.BACKEND_URL}/storage/v1/object/authenticated/uploads/${path}` });
}

/**
 * Saves what `click` downloads; answers its suggested name, its bytes as text (our PDFs are not compressed) and,
 * for a PDF, the words a reader finds in it.
 */
async function downloaded(page, click) {
  const saving = page.waitForEvent('download');
  await click();
  const download = await saving;
  const text = (await readFile(await download.path())).toString('latin1');
  const words = text.startsWith('%PDF') ? await pdfWords(await download.path()) : '';
  // Images drawn on the pages (an image with transparency is stored as two objects, but drawn once).
  return { name: download.suggestedFilename(), text, words, images: (text.match(/\/I\d+ Do/g) ?? []).length };
}

const fileSafe = (text) => text.replace(/[^A-Za-z0-9_-]+/g, '_');

async function tourWithShow(tag) {
  const owner = await ownedTour(backend, tag);
  await storeLogo(owner.artistId);
  const dateId = randomUUID();
  await insertAsService(backend, 'tour_dates', {
    id: dateId, tour_id: owner.tourId, date: '2026-09-02', venue_name: 'Roundhouse', city: 'London', country: 'UK', day_type: 'show_day',
  });
  return { ...owner, dateId };
}

async function confirmWith(page, button) {
  const dialog = page.getByRole('alertdialog');
  await dialog.getByRole('button', { name: button }).click();
}

test('inventory: add an item, change its stock, reconcile, import a sheet, export the CSV, delete an item', { timeout: 300000 }, async (t) => {
  const owner = await tourWithShow('merch-inventory');
  const { page } = await signedInBudgetPage(t, site, browser.context, owner.email);
  await moveWithinApp(page, `/merch-dashboard?tourId=${owner.tourId}`);
  await page.getByText('No merch items yet').waitFor();
  await page.getByRole('link', { name: /· Roundhouse$/ }).waitFor();
  await shootBoth(page, 'merch-dashboard-empty');

  // An item with two sizes, a price and starting stock.
  await page.getByRole('button', { name: 'Add your first item' }).click();
  const editor = page.getByRole('dialog');
  await editor.getByPlaceholder('e.g. Tour tee — Black').fill('Tour Tee');
  for (const size of ['S', 'M']) {
    await editor.getByLabel('Add variant').fill(size);
    await editor.getByLabel('Add variant').press('Enter');
  }
  await editor.getByLabel('Price GBP').fill('25');
  await editor.getByLabel('Starting stock S').fill('40');
  await editor.getByLabel('Starting stock M').fill('20');
  await shootBoth(page, 'merch-item-editor');
  await editor.getByRole('button', { name: 'Add item' }).click();
  await page.getByText('Item added').waitFor();
  const [item] = await rows(`merch_items?tour_id=eq.${owner.tourId}&select=id,name,variants`);
  assert.deepEqual([item.name, item.variants], ['Tour Tee', ['S', 'M']]);
  const stockOf = (ready) => rows(`merch_stock?item_id=eq.${item.id}&select=variant,quantity_on_hand,starting_quantity`, ready);
  await stockOf((found) => found.length === 2);
  const [price] = await rows(`merch_prices?item_id=eq.${item.id}&select=variant,currency,amount`);
  assert.deepEqual([price.variant ?? '', price.currency, Number(price.amount)], ['', 'GBP', 25]);

  // 12 damaged S leave 28 of 40; a new start of 50 keeps the 12 gone; a restock of 10 M raises both.
  const row = page.getByTestId('merch-item-row').filter({ hasText: 'Tour Tee' });
  await row.getByRole('button', { name: 'Adjust stock' }).click();
  let dialog = page.getByRole('dialog');
  await dialog.getByLabel('Reason').selectOption('damage');
  await dialog.getByText('Written off — unsellable.').waitFor();
  assert.equal(await dialog.getByRole('button', { name: 'Save adjustment' }).isDisabled(), true);
  await dialog.getByLabel('Count S').fill('12');
  await dialog.getByRole('button', { name: 'Save adjustment' }).click();
  await page.getByText('Stock updated').first().waitFor();
  await stockOf((found) => byVariant(found).S?.[0] === 28);
  await row.locator('button').first().click();
  dialog = page.getByRole('dialog');
  await dialog.getByLabel('Starting stock S').fill('50');
  await dialog.getByRole('button', { name: 'Save changes' }).click();
  await page.getByText('Item updated').waitFor();
  await stockOf((found) => byVariant(found).S?.[0] === 38);
  await row.getByRole('button', { name: 'Adjust stock' }).click();
  dialog = page.getByRole('dialog');
  await dialog.getByLabel('Count M').fill('10');
  await dialog.getByRole('button', { name: 'Save adjustment' }).click();
  const stock = await stockOf((found) => byVariant(found).M?.[0] === 30);
  assert.deepEqual(byVariant(stock), { S: [38, 50], M: [30, 30] });
  await row.getByText('68 of 80').waitFor();

  await page.getByRole('button', { name: 'Actions' }).click();
  await page.getByRole('menuitem', { name: 'Reconcile stock' }).click();
  await page.getByText('Stock already matches movements').waitFor();
  await page.getByText('Nothing to reconcile.').waitFor();
  await page.getByRole('dialog').getByRole('button', { name: 'Close', exact: true }).first().click();

  // A stock sheet: header-only first, then two sizes of one item.
  await page.getByRole('button', { name: 'Actions' }).click();
  await page.getByRole('menuitem', { name: 'Import' }).click();
  dialog = page.getByRole('dialog');
  const sheet = (text) => ({ name: 'stock.csv', mimeType: 'text/csv', buffer: Buffer.from(text) });
  await dialog.getByLabel('Spreadsheet file').setInputFiles(sheet('Product,Size,GBP,Qty\r\n'));
  await dialog.getByText('CSV needs at least a header row and one data row.').waitFor();
  // The second sheet is dropped on the zone, which shows that it takes it while the file is over it.
  const sheetZone = dialog.getByLabel('Spreadsheet file').locator('xpath=..');
  await dragOver(page, sheetZone, [{ name: 'stock.csv', type: 'text/csv', bytes: Buffer.from('x') }]);
  await dialog.locator('label[data-dragging="true"]').waitFor();
  await dropFiles(page, sheetZone, [{ name: 'stock.csv', type: 'text/csv', bytes: Buffer.from('Product,Size,GBP,Qty\r\nTee,S,£25.00,10\r\nTee,M,£25.00,12\r\n') }]);
  await dialog.getByText('Preview: 1 item will be created').waitFor();
  assert.equal(await dialog.locator('label[data-dragging="true"]').count(), 0, 'the zone is plain again after the drop');
  await shootBoth(page, 'merch-import-preview');
  await dialog.getByRole('button', { name: 'Import 1 item' }).click();
  await page.getByText('Imported 1 item').waitFor();
  const [tee] = await rows(`merch_items?tour_id=eq.${owner.tourId}&name=eq.Tee&select=id,variants`);
  assert.deepEqual(tee.variants, ['S', 'M']);
  const teeStock = await rows(`merch_stock?item_id=eq.${tee.id}&select=variant,quantity_on_hand,starting_quantity`, (found) => found.length === 2);
  assert.deepEqual(byVariant(teeStock), { S: [10, 10], M: [12, 12] });
  const teePrices = await rows(`merch_prices?item_id=eq.${tee.id}&select=variant,currency,amount&order=variant`, (found) => found.length === 2);
  assert.deepEqual(teePrices.map((p) => [p.variant, p.currency, Number(p.amount)]), [['M', 'GBP', 25], ['S', 'GBP', 25]]);

  // The inventory CSV for a card terminal.
  await page.getByRole('button', { name: 'Actions' }).click();
  await page.getByRole('menuitem', { name: 'Inventory (CSV / PDF)' }).click();
  dialog = page.getByRole('dialog');
  const saving = page.waitForEvent('download');
  await dialog.getByRole('button', { name: 'CSV', exact: true }).click();
  const download = await saving;
  const slug = owner.tourName.toLowerCase().replace(/[^a-z0-9]+/g, '-');
  assert.equal(download.suggestedFilename(), `${slug}-inventory-gbp.csv`);
  const bytes = await readFile(await download.path());
  assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
  assert.deepEqual(bytes.subarray(3).toString('utf8').split('\r\n'), [
    'Item Name,Variant,Current Stock,Starting Stock,Price (£ GBP)',
    'Tee,S,10,10,25.00',
    'Tee,M,12,12,25.00',
    'Tour Tee,S,38,50,25.00',
    'Tour Tee,M,30,30,25.00',
    '',
  ]);
  await page.getByText('Exported 4 rows to CSV').waitFor();
  const inventoryPdf = await downloaded(page, () => dialog.getByRole('button', { name: 'PDF', exact: true }).click());
  assert.equal(inventoryPdf.name, `${slug}-inventory-gbp.pdf`);
  assert.ok(inventoryPdf.text.startsWith('%PDF') && inventoryPdf.words.includes('Merch Inventory'));
  await page.keyboard.press('Escape');
  await shootBoth(page, 'merch-dashboard');

  // The stand's pricelist, "Tee" printed under another name; the logo heads it.
  await page.getByRole('button', { name: 'Actions' }).click();
  await page.getByRole('menuitem', { name: 'Pricelist' }).click();
  dialog = page.getByRole('dialog');
  await dialog.getByText('Items (2 / 2)').waitFor();
  await dialog.getByLabel('Printed name of Tee').fill('Tee Shirt');
  await dialog.getByText('· renamed from "Tee"').waitFor();
  await dialog.getByLabel('Subtitle').fill('Autumn 2026 UK Tour');
  await dialog.getByText('Thank you for supporting the tour.').waitFor();
  await shootBoth(page, 'merch-pricelist');
  await dialog.getByRole('button', { name: 'Preview' }).click();
  const preview = page.getByRole('dialog', { name: 'Preview pricelist' });
  await preview.locator('canvas').first().waitFor();
  await preview.getByText('Rendering…').waitFor({ state: 'hidden' });
  await shootBoth(page, 'merch-pricelist-preview', { fullPage: false });
  const pricelist = await downloaded(page, () => preview.getByRole('button', { name: 'Download' }).click());
  assert.equal(pricelist.name, `${fileSafe(owner.artistName)}-pricelist-GBP.pdf`);
  assert.ok(pricelist.words.includes('PRICELIST') && pricelist.words.includes('Autumn 2026 UK Tour'));
  assert.ok(pricelist.words.includes('Tee Shirt') && pricelist.words.includes('Tour Tee'));
  assert.equal(pricelist.images, 2, 'the logo and the note are printed');
  assert.ok(!pricelist.words.includes(`${owner.artistName.toUpperCase()}`), 'with a logo the name is not printed');
  await page.getByRole('dialog').waitFor({ state: 'detached' });

  // The tour summary of every show.
  await page.getByRole('button', { name: 'Actions' }).click();
  const summary = await watchedExport(page, () => downloaded(page, () => page.getByRole('menuitem', { name: 'Tour summary' }).click()), { progress: 'Generating PDF...' });
  await exportedShown(page, summary.name);
  assert.equal(summary.name, `merch-tour-summary-${fileSafe(owner.tourName)}.pdf`);
  assert.ok(summary.words.includes('Merch tour summary') && summary.words.includes('Shows: 1') && summary.words.includes('Roundhouse'));
  assert.equal(summary.images, 1, 'the logo heads the summary');

  // Deleting "Tee" removes its prices and stock.
  await page.getByTestId('merch-item-row').filter({ hasText: /^TTee/ }).getByRole('button', { name: 'Delete item' }).click();
  await page.getByText('Delete "Tee"? Prices and stock for it will be removed too.').waitFor();
  await confirmWith(page, 'Delete');
  await page.getByText('Item deleted').waitFor();
  await rows(`merch_items?id=eq.${tee.id}&select=id`, (found) => found.length === 0);
  await rows(`merch_prices?item_id=eq.${tee.id}&select=id`, (found) => found.length === 0);
  await rows(`merch_stock?item_id=eq.${tee.id}&select=id`, (found) => found.length === 0);
});

test('show night: sales by hand and from a terminal summary, a comp, a signed seller payment, the push, twice', { timeout: 300000 }, async (t) => {
  const owner = await tourWithShow('merch-show');
  const itemId = randomUUID();
  await insertAsService(backend, 'merch_items', { id: itemId, tour_id: owner.tourId, artist_id: owner.artistId, name: 'Tour Tee', variants: ['S', 'M', 'L'] });
  await insertAsService(backend, 'merch_prices', { id: randomUUID(), item_id: itemId, variant: '', currency: 'GBP', amount: 25 });
  for (const [variant, count] of [['S', 10], ['M', 10], ['L', 20]]) {
    await insertAsService(backend, 'merch_stock', { id: randomUUID(), tour_id: owner.tourId, item_id: itemId, variant, starting_quantity: count, quantity_on_hand: count });
  }
  const stockNow = (ready) => rows(`merch_stock?item_id=eq.${itemId}&select=variant,quantity_on_hand,starting_quantity`, ready);
  // The venue takes 10 %; the budget already has a line for venue cuts.
  await insertAsService(backend, 'merch_concessions', { id: randomUUID(), tour_date_id: owner.dateId, structure: 'percentage', percentage: 10 });
  const scenarioId = randomUUID();
  await insertAsService(backend, 'budgets', { id: scenarioId, tour_id: owner.tourId, name: 'Main', is_default: true });
  const venueLineId = randomUUID();
  await insertAsService(backend, 'budget_items', { id: venueLineId, tour_id: owner.tourId, scenario_id: scenarioId, category: 'misc_expenses', description: 'Venue cuts 2026', quantity: 1, unit_cost: 0, total_cost: 0 });

  const { page } = await signedInBudgetPage(t, site, browser.context, owner.email);
  await moveWithinApp(page, `/merch-show?tourDateId=${owner.dateId}`);
  await page.getByRole('heading', { name: 'Roundhouse' }).waitFor();
  await page.getByText('No sales yet — upload a card summary or add a sale below.').waitFor();

  const addSale = async ({ variant, quantity, payment, currency = 'GBP', price = null }) => {
    await page.getByRole('button', { name: 'Add sale' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByLabel('Item', { exact: true }).selectOption({ label: 'Tour Tee' });
    await dialog.getByLabel('Variant').selectOption(variant);
    await dialog.getByLabel('Quantity').fill(String(quantity));
    await dialog.getByLabel('Payment').selectOption(payment);
    await dialog.getByLabel('Currency').selectOption(currency);
    if (currency === 'GBP') {
      // The price fills in, also when the prices arrive after the dialog opened.
      const filled = await page.waitForFunction(`document.querySelector('input[aria-label="Unit price"]')?.value === '25'`, null).catch(() => null);
      assert.ok(filled, `the price fills in (it reads "${await dialog.getByLabel('Unit price').inputValue()}")`);
    }
    if (price !== null) await dialog.getByLabel('Unit price').fill(String(price));
    await dialog.getByRole('button', { name: 'Add sale' }).click();
    await page.getByText('Sale added').first().waitFor();
  };
  await addSale({ variant: 'M', quantity: 2, payment: 'card' });
  await addSale({ variant: 'S', quantity: 1, payment: 'cash', price: 30 });
  await addSale({ variant: 'S', quantity: 1, payment: 'card', currency: 'EUR', price: 100 });
  const manual = await rows(`merch_sales?tour_date_id=eq.${owner.dateId}&select=id,variant,quantity,unit_price,currency,payment_method,source`, (found) => found.length === 3);
  const mSale = manual.find((s) => s.variant === 'M');
  const [mMove] = await rows(`merch_stock_movements?sale_id=eq.${mSale.id}&select=id,delta,reason`);
  assert.deepEqual([mMove.delta, mMove.reason], [-2, 'sale']);
  await stockNow((found) => byVariant(found).M?.[0] === 8 && byVariant(found).S?.[0] === 8);
  const totals = page.getByTestId('sales-totals');
  await totals.filter({ hasText: '4 sold' }).waitFor().catch(async () => assert.fail(`the totals read ${await totals.textContent()}`));
  assert.equal(await totals.textContent(), '£50 + €100 card · £30 cash · 4 sold');

  // The terminal summary: without a model provider the error says it is not set up and names the setting; with the
  // fake it is read.
  await page.getByRole('button', { name: 'Upload card summary' }).click();
  let dialog = page.getByRole('dialog');
  const summary = { name: 'sumup-night.csv', mimeType: 'text/csv', buffer: Buffer.from('Item,Qty,Price\nTour Tee L,1,25\nTour Tee L,2,25\nTour Tee L,1,25\n') };
  await dialog.getByText('A sales report has already been imported for this show (3 sales).', { exact: false }).waitFor();
  await dialog.getByLabel('Sales file').setInputFiles(summary);
  await dialog.getByRole('button', { name: 'Replace' }).click();
  await dialog.getByTestId('upload-error')
    .getByText("The assistant's model provider is not set up on this server yet. An administrator can turn it on by setting TOURVANE_MODEL_PROVIDER_URL.")
    .waitFor();
  // A replace whose file could not be read keeps the night's sales.
  await dialog.getByText('has already been imported for this show (3 sales)', { exact: false }).waitFor();
  assert.equal((await rows(`merch_sales?tour_date_id=eq.${owner.dateId}&select=id`)).length, 3);
  await page.route(`${backend.BACKEND_URL}/functions/v1/invoke-ai`, async (route) => {
    await route.fulfill({ response: await route.fetch({ url: `${extra.url}/functions/v1/invoke-ai` }) });
  });
  // This time the summary is dropped on the zone ("Drop to upload" while it is over it).
  const salesZone = dialog.getByLabel('Sales file').locator('xpath=..');
  const summaryFile = { name: summary.name, type: summary.mimeType, bytes: summary.buffer };
  await dragOver(page, salesZone, [summaryFile]);
  await dialog.getByText('Drop to upload').waitFor();
  await dropFiles(page, salesZone, [summaryFile]);
  await dialog.getByRole('button', { name: 'Merge' }).click();
  const review = dialog.getByTestId('sales-review');
  await review.getByText('Found 1 sale.', { exact: false }).waitFor();
  assert.equal(await review.getByLabel('Quantity').inputValue(), '4');
  assert.equal(await review.getByLabel('Variant').inputValue(), 'L');
  assert.match(provider.requests.at(-1).body.prompt, /<CSV>\nItem,Qty,Price\n/);
  await shootBoth(page, 'merch-upload-review');
  await review.getByRole('button', { name: 'Import 1 sale' }).click();
  await page.getByText('Imported 1 sale').waitFor();
  const [imported] = await rows(`merch_sales?tour_date_id=eq.${owner.dateId}&source=eq.upload&select=id,variant,quantity,upload_id`);
  assert.deepEqual([imported.variant, imported.quantity], ['L', 4]);
  const [importMove] = await rows(`merch_stock_movements?sale_id=eq.${imported.id}&select=delta`);
  assert.equal(importMove.delta, -4);
  const [upload] = await rows(`merch_sales_uploads?id=eq.${imported.upload_id}&select=source_platform,reconciled_at,reconciled_by,file_url`, (found) => found[0]?.reconciled_at);
  assert.equal(upload.source_platform, 'sumup');
  assert.match(upload.file_url, /^merch-sales\/\d+-[0-9a-f]{32}-sumup-night\.csv$/);
  await stockNow((found) => byVariant(found).L?.[0] === 16);

  // A comp for the crew.
  await page.getByRole('button', { name: '+ Add comp' }).click();
  dialog = page.getByRole('dialog');
  await dialog.getByLabel('Item', { exact: true }).selectOption({ label: 'Tour Tee' });
  await dialog.getByLabel('Variant').selectOption('S');
  await dialog.getByLabel('Recipient / reason').fill('Crew');
  await dialog.getByRole('button', { name: 'Log comp' }).click();
  await page.getByText('Comp logged').waitFor();
  await stockNow((found) => byVariant(found).S?.[0] === 7);

  // Sam, paid 40 GBP in cash, signs for it; his fee is in the settlement.
  await page.getByRole('button', { name: '+ Add seller' }).click();
  dialog = page.getByRole('dialog');
  await dialog.getByLabel('Seller name').fill('Sam');
  await dialog.getByLabel('Flat payment', { exact: true }).fill('40');
  await dialog.getByRole('button', { name: 'Add seller' }).click();
  await page.getByText('Seller added').waitFor();
  await page.getByRole('button', { name: '+ Seller payment' }).click();
  dialog = page.getByRole('dialog');
  await dialog.getByLabel('Seller name').fill('Sam');
  await dialog.getByLabel('Amount', { exact: true }).fill('40');
  await dialog.getByRole('button', { name: 'Save + generate PDF' }).click();
  await page.getByText('TM signature is required').waitFor();
  for (const label of ['Issued by (TM / tour) signature', 'Seller signature']) {
    const box = await dialog.getByLabel(label, { exact: true }).boundingBox();
    await page.mouse.move(box.x + 20, box.y + 40);
    await page.mouse.down();
    await page.mouse.move(box.x + 120, box.y + 90, { steps: 5 });
    await page.mouse.move(box.x + 200, box.y + 50, { steps: 5 });
    await page.mouse.up();
  }
  await shootBoth(page, 'merch-seller-payment', { fullPage: false });
  const receiptPdf = page.waitForEvent('download');
  await dialog.getByRole('button', { name: 'Save + generate PDF' }).click();
  assert.match((await receiptPdf).suggestedFilename(), /^seller-payment-.*-2026-09-02-Roundhouse\.pdf$/);
  await page.getByText('Payment recorded + receipt generated').waitFor();
  const [receipt] = await rows(`merch_cash_receipts?tour_date_id=eq.${owner.dateId}&select=issuer_signature_url,recipient_signature_url,budget_entry_id`, (found) => found[0]?.budget_entry_id);
  assert.ok(receipt.issuer_signature_url && receipt.recipient_signature_url);
  const [expense] = await rows(`expenses?id=eq.${receipt.budget_entry_id}&select=description,category,payment_method,amount,currency`);
  assert.deepEqual([expense.description, expense.category, expense.payment_method, Number(expense.amount), expense.currency], [
    'Merch seller cash — Sam · Roundhouse', 'salaries', 'cash', 40, 'GBP',
  ]);

  // The receipt printed again later, with the logo and both signatures read from storage.
  const reprinted = await downloaded(page, () => page.getByTestId('receipt-row').getByRole('button', { name: 'Re-download PDF' }).click());
  assert.match(reprinted.name, /^seller-payment-.*-2026-09-02-Roundhouse\.pdf$/);
  assert.ok(reprinted.words.includes('Received by Sam'));
  assert.equal(reprinted.images, 1, 'the logo; a re-print leaves the signatures out');

  // The night's sheet as PDF and CSV.
  await page.getByRole('button', { name: 'Export' }).click();
  const sheetPdf = await watchedExport(page, () => downloaded(page, () => page.getByRole('menuitem', { name: 'PDF' }).click()), { progress: 'Generating PDF...', button: 'Exporting…' });
  await exportedShown(page, sheetPdf.name);
  assert.equal(sheetPdf.name, `merch-${fileSafe(owner.tourName)}-2026-09-02-Roundhouse.pdf`);
  assert.ok(sheetPdf.words.includes('Merch nightly sales sheet') && sheetPdf.words.includes('Items sold: 8') && sheetPdf.words.includes('Net settlement'));
  assert.equal(sheetPdf.images, 1, 'the logo heads the sheet');
  await page.getByRole('button', { name: 'Export' }).click();
  const sheetCsv = await downloaded(page, () => page.getByRole('menuitem', { name: 'CSV / Spreadsheet' }).click());
  assert.equal(sheetCsv.name, `merch-${fileSafe(owner.tourName)}-2026-09-02-Roundhouse.csv`);

  // The push: one cash roll-up, card revenue per currency at the show-date rate; Sam is already in the budget;
  // the GBP venue cut goes onto the budget's existing line.
  await page.getByRole('button', { name: 'Push to Budget' }).click();
  dialog = page.getByRole('dialog');
  await dialog.getByText('Rate 0.8500', { exact: false }).first().waitFor();
  assert.equal(await dialog.getByLabel('Sam (flat)').isChecked(), false);
  await dialog.getByText('Already in Budget via a cash receipt').waitFor();
  const gbpCut = dialog.getByTestId('push-line').filter({ hasText: 'Venue cut (10% of GBP gross)' });
  await gbpCut.getByLabel('→ Budget line').selectOption({ label: 'Venue cuts 2026' });
  await shootBoth(page, 'merch-push');
  await dialog.getByRole('button', { name: 'Push', exact: true }).click();
  await page.getByText('Pushed to Cash Tracker + Budget').waitFor();
  const cashLine = (ready) => rows(`cash_entries?tour_id=eq.${owner.tourId}&select=description,amount,currency`, ready);
  const [cash] = await cashLine((found) => found.length === 1);
  assert.deepEqual([cash.description, Number(cash.amount), cash.currency], [`Merch — Roundhouse, 2 Sep 2026 [merch:${owner.dateId}:GBP]`, 30, 'GBP']);
  const cardIncomes = (ready) => rows(`income?tour_id=eq.${owner.tourId}&description=like.*Card revenue*&select=description,amount,amount_gbp,currency&order=currency`, ready);
  const incomes = await cardIncomes((found) => found.length === 2);
  assert.deepEqual(incomes.map((i) => [i.description, Number(i.amount), Number(i.amount_gbp)]), [
    ['Merch · Card revenue (EUR) · Roundhouse', 100, 85],
    ['Merch · Card revenue (GBP) · Roundhouse', 150, 150],
  ]);
  await rows(`tour_dates?id=eq.${owner.dateId}&select=merch_pushed_to_budget_at`, (found) => found[0]?.merch_pushed_to_budget_at);
  const [onExisting] = await rows(`budget_allocations?budget_line_id=eq.${venueLineId}&select=budget_line_type,allocated_amount,expense_id`);
  assert.deepEqual([onExisting.budget_line_type, Number(onExisting.allocated_amount)], ['budget_line_item', 18]);
  const [cutExpense] = await rows(`expenses?id=eq.${onExisting.expense_id}&select=description,category,custom_payment_method`);
  assert.deepEqual([cutExpense.description, cutExpense.category, cutExpense.custom_payment_method], ['Merch · Venue cut (10% of GBP gross) · Roundhouse', 'misc_expenses', 'Deducted at source']);
  const newLines = await rows(`budget_items?tour_id=eq.${owner.tourId}&select=id,description`, (found) => found.length === 2);
  assert.deepEqual(newLines.map((l) => l.description).sort(), ['Venue concessions', 'Venue cuts 2026'], 'the EUR cut made one new line; the GBP cut none');
  await page.getByText('Pushed', { exact: true }).waitFor();

  await page.getByRole('button', { name: 'Push to Budget' }).click();
  dialog = page.getByRole('dialog');
  await dialog.getByText('Already pushed to Budget on', { exact: false }).waitFor();
  await dialog.getByText('Rate 0.8500', { exact: false }).first().waitFor();
  await dialog.getByRole('button', { name: 'Push', exact: true }).click();
  await page.getByText('Pushed to Cash Tracker + Budget').first().waitFor();
  await cardIncomes((found) => found.length === 4);
  assert.equal((await cashLine((found) => found.length >= 1)).length, 1, 'the cash roll-up is updated in place');

  // Deleting the manual sale of 2 gives them back and removes its movement.
  await page.getByRole('button', { name: /^View 4 sales$/ }).click();
  const mRow = page.getByTestId('sales-list').locator('li').filter({ hasText: 'Tour Tee · M' });
  await mRow.getByRole('button', { name: 'Delete sale' }).click();
  await confirmWith(page, 'Delete');
  await page.getByText('Sale removed').waitFor();
  await stockNow((found) => byVariant(found).M?.[0] === 10);
  await rows(`merch_stock_movements?sale_id=eq.${mSale.id}&select=id`, (found) => found.length === 0);
  await shootBoth(page, 'merch-show');
});
