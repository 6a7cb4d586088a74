// The road module in Chromium against the local backend, with the rate services and the assistant's model
// provider on loopback: the road list leads to a tour's dashboard; a photographed receipt paid in euros is
// read into the expense dialog and stored in GBP with the amount as paid; cash income joins the euro float;
// the CSV and the PDF report are saved; the receipt gallery shows the receipt in its folder. A member without
// the road module is turned away; an admin creates tours from the list (for an artist picked or typed new) and
// deletes tours with their money; on a phone the expense log is a list of cards.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { createConfirmedAccount, eventually, insertAsService, readBackendEnv, serviceRows, uniqueEmail, updateAsService } from './support/accounts.mjs';
import { exportedShown, watchedExport } from './support/exportProgress.mjs';
import { launchBrowser, moveWithinApp, serveDist } from './support/browser.mjs';
import { ownedTour, signedInBudgetPage, WALK_PASSWORD } from './support/budgetPages.mjs';
import { buildWithSettings } from './support/buildWithSettings.mjs';
import { startRateFakes } from './support/rateFakes.mjs';
import { shootBoth } from './support/screens.mjs';
import { startExtraServer, startFakeProvider } from '../../backend/tests/features/support/extraServer.mjs';
import { receiptPicture } from './support/receiptPictures.mjs';

const READING = { date: '2026-07-05', merchant_name: 'Pret', category: 'per_diems', payment_method: 'cash', net_amount: 30, vat_amount: 0, total_amount: 30, currency: 'EUR', description: 'Lunch' };

let backend;
let rates;
let provider;
let extra;
let dist;
let site;
let browser;
let scratch;

before(async () => {
  backend = await readBackendEnv();
  rates = await startRateFakes();
  provider = await startFakeProvider(() => ({ status: 200, body: { answer: '```json\n' + JSON.stringify(READING) + '\n```' } }));
  extra = await startExtraServer({ TOURVANE_MODEL_PROVIDER_URL: provider.url, TOURVANE_MODEL_PROVIDER_KEY: 'e2e-model-key' });
  dist = await buildWithSettings(backend, rates.settings, 'tourvane-road-');
  site = await serveDist(dist);
  browser = await launchBrowser();
  scratch = await mkdtemp(join(tmpdir(), 'tourvane-road-files-'));
});

after(async () => {
  await browser?.close();
  await site?.close();
  await extra?.stop();
  await provider?.stop();
  await rates?.close();
  if (dist) await rm(dist, { recursive: true, force: true });
  if (scratch) await rm(scratch, { recursive: true, force: true });
});


async function saved(page, click) {
  const [download] = await Promise.all([page.waitForEvent('download'), click()]);
  const path = join(scratch, download.suggestedFilename());
  await download.saveAs(path);
  return { name: download.suggestedFilename(), path };
}

test('on the road: list, receipt, cash, exports and gallery', { timeout: 400000 }, async (t) => {
  const owner = await ownedTour(backend, 'road');
  // A tour name with characters a file system refuses and letters beyond Latin, which the saved files keep.
  const plainName = owner.tourName;
  owner.tourName = `${plainName} Été/東京: Live`;
  await updateAsService(backend, 'tours', owner.tourId, { name: owner.tourName, budget_currency: 'EUR', starting_cash: 200 });
  await insertAsService(backend, 'tour_module_links', { id: randomUUID(), tour_id: owner.tourId, module_name: 'on_the_road' });
  await insertAsService(backend, 'artist_permissions', { id: randomUUID(), user_email: owner.email, artist_name: owner.artistName, artist_id: owner.artistId, permission_level: 'editor' });
  const { page, alerts } = await signedInBudgetPage(t, site, browser.context, owner.email);
  await page.route(`${backend.BACKEND_URL}/functions/v1/invoke-ai`, async (route) => {
    await route.fulfill({ response: await route.fetch({ url: `${extra.url}/functions/v1/invoke-ai` }) });
  });

  // The road list: the artist's card, then the tour's card, which opens its dashboard.
  await moveWithinApp(page, '/on-the-road');
  await page.getByRole('heading', { name: 'ON THE ROAD' }).waitFor();
  const artistCard = page.getByRole('button', { name: new RegExp(owner.artistName) });
  await artistCard.waitFor();
  assert.match(await artistCard.innerText(), /1 tour\b/);
  // The diagnostics box with "Copy" and the status card with its retries are shown to every member.
  await page.getByRole('button', { name: 'Retry Queries' }).waitFor();
  await page.getByText('Diagnostics', { exact: true }).waitFor();
  await page.getByText(/"grantsLoaded": true/).waitFor();
  await page.getByRole('button', { name: 'Copy', exact: true }).waitFor();
  await shootBoth(page, 'road-list');
  await artistCard.click();
  await page.getByRole('heading', { name: 'Current / Upcoming Tours' }).waitFor();
  await page.getByRole('link', { name: new RegExp(owner.tourName) }).click();
  await page.getByText('On The Road Dashboard').waitFor();
  assert.match(page.url(), new RegExp(`/on-the-road-dashboard\\?tourId=${owner.tourId}$`));

  // A euro receipt, read by the assistant: stored as £25.50 with the 30 euros as paid.
  await page.getByTestId('receipt-input').setInputFiles(await receiptPicture(page, { width: 3000, height: 2000, text: 'PRET  EUR 30.00', name: 'IMG_2001.png' }));
  const dialog = page.getByTestId('manual-expense-dialog');
  await dialog.getByRole('button', { name: 'Save Expense' }).waitFor();
  const sent = provider.requests.at(-1).body;
  assert.equal(sent.documents[0].media_type, 'image/jpeg');
  assert.equal(await dialog.getByLabel('Name (Merchant)', { exact: true }).inputValue(), 'Pret');
  assert.equal(await dialog.getByLabel('Currency').inputValue(), 'EUR');
  assert.equal(await dialog.getByLabel('Payment Method').inputValue(), 'cash');
  await dialog.getByRole('button', { name: 'Save Expense' }).click();
  await dialog.waitFor({ state: 'hidden' });
  const [lunch] = await eventually(backend, `expenses?tour_id=eq.${owner.tourId}&select=id,amount,currency,original_amount,original_currency,exchange_rate_to_gbp,vendor,receipt_url`);
  assert.deepEqual([Number(lunch.amount), lunch.currency, Number(lunch.original_amount), lunch.original_currency, Number(lunch.exchange_rate_to_gbp), lunch.vendor],
    [25.5, 'GBP', 30, 'EUR', 0.85, 'Pret']);
  const row = page.getByTestId('expense-log').getByRole('row', { name: /Pret/ });
  await row.waitFor();
  for (const text of ['EUR 30.00', '@ 0.8500', '£25.50']) assert.ok((await row.innerText()).includes(text), text);

  // Who paid: the promoter covers £10 of the lunch, the band the rest.
  await row.getByTestId('paid-by-button').filter({ hasText: 'Band' }).click();
  const paidBy = page.getByTestId('paid-by-dialog');
  await paidBy.getByText('Line total: £25.50').waitFor();
  await paidBy.getByRole('button', { name: 'Promoter', exact: true }).click();
  await paidBy.getByLabel('Amount').fill('10');
  await paidBy.getByRole('button', { name: 'Save', exact: true }).click();
  await paidBy.waitFor({ state: 'hidden' });
  await row.getByTestId('paid-by-button').filter({ hasText: 'Band £15.50 · Promoter £10.00' }).waitFor();
  const [paid] = await eventually(backend, `expenses?id=eq.${lunch.id}&select=payer_allocations`, (rows) => Array.isArray(rows[0]?.payer_allocations));
  assert.deepEqual(paid.payer_allocations.map((part) => [part.payer, Number(part.amount)]), [['promoter', 10]]);
  await shootBoth(page, 'road-expense-tracker');

  // On a phone the log is a list of cards with the same fields and controls; the table is hidden.
  const wide = page.viewportSize();
  await page.setViewportSize({ width: 390, height: 844 });
  const card = page.getByTestId('expense-cards').getByRole('listitem', { name: 'Pret' });
  await card.waitFor();
  assert.equal(await page.getByTestId('expense-log').isVisible(), false);
  for (const text of ['Jul 5, 2026', 'per diems', 'cash', 'EUR 30.00', '@ 0.8500', '£25.50', 'Band £15.50 · Promoter £10.00']) assert.ok((await card.innerText()).toLowerCase().includes(text.toLowerCase()), text);
  for (const name of ['View', 'Edit expense', 'Delete expense']) await card.getByRole('button', { name }).waitFor();
  await shootBoth(page, 'road-expense-cards');
  await page.setViewportSize(wide);

  // The viewer shows the stored receipt through a signed link.
  await row.getByRole('button', { name: 'View' }).click();
  const viewer = page.getByRole('dialog', { name: 'Receipt' });
  await viewer.getByRole('img', { name: 'Receipt' }).waitFor();
  assert.match(await viewer.getByRole('img', { name: 'Receipt' }).getAttribute('src'), /^https?:\/\/.*token=/);
  await viewer.getByRole('button', { name: 'Close' }).click();

  // Cash: 50 GBP of income beside the euro float less the euro lunch.
  await page.getByRole('tab', { name: 'Cash Tracker' }).click();
  await page.getByLabel('Amount').fill('50');
  await page.getByLabel('Description / Source').fill('Merch "float"');
  await page.getByRole('button', { name: 'Add Entry' }).click();
  await page.getByTestId('cash-log').getByText('+GBP 50.00').waitFor();
  assert.deepEqual(await page.getByTestId('cash-on-hand').locator('span').allInnerTexts(), ['€170.00', '£50.00']);
  const [entry] = await eventually(backend, `cash_entries?tour_id=eq.${owner.tourId}&select=date,amount,currency,created_by`);
  assert.deepEqual([entry.date, Number(entry.amount), entry.currency, entry.created_by], [new Date().toISOString().slice(0, 10), 50, 'GBP', 'user']);
  await shootBoth(page, 'road-cash-tracker');

  // The CSV and the PDF report are saved as downloads in a browser, named after the tour with "/" and ":" as "-".
  await page.getByRole('tab', { name: 'Expense Tracker' }).click();
  const csv = await saved(page, () => page.getByRole('button', { name: 'CSV' }).click());
  assert.equal(csv.name, `financial_report_${plainName} Été-東京- Live.csv`);
  const lines = (await readFile(csv.path, 'utf8')).split('\n');
  // The eight columns readers know, in their order, with stored keys; the amount as paid after them.
  assert.equal(lines[0], 'Type,Date,Category,Description,Amount,Currency,Payment Method,Receipt URL,Amount Paid,Currency Paid');
  assert.match(lines[1], /^Cash Income,\d{4}-\d{2}-\d{2},Income,"Merch ""float""",50,GBP,Cash,,50,GBP$/);
  assert.match(lines[2], /^Expense,2026-07-05,per_diems,"Lunch",-25.5,GBP,cash,https?:\/\/[^,]+token=[^,]+,-30,EUR$/);
  await page.getByText('CSV downloaded — 2 rows. Receipt links valid 21 days.').waitFor();
  const pdf = await watchedExport(page, () => saved(page, () => page.getByRole('button', { name: 'Export Report' }).click()), { progress: 'Generating PDF...', button: 'Generating...' });
  assert.equal(pdf.name, `${plainName} Été-東京- Live - Expense Report.pdf`);
  await exportedShown(page, pdf.name);
  if (process.env.TOURVANE_SCREENSHOT_DIR) {
    await promisify(execFile)('pdftoppm', ['-png', '-r', '60', pdf.path, join(process.env.TOURVANE_SCREENSHOT_DIR, 'road-expense-report')]);
  }

  // The gallery: one receipt in the "Per Diems" folder, in euros as paid.
  await page.getByRole('link', { name: 'Gallery' }).click();
  await page.getByRole('heading', { name: `${owner.tourName} Receipts` }).waitFor();
  await page.getByText('1 Receipts Available').waitFor();
  const folder = page.getByRole('button', { name: /Per Diems/ });
  assert.match(await folder.innerText(), /1 receipt\s+€30\.00/);
  await shootBoth(page, 'road-gallery');
  await folder.click();
  await page.getByRole('heading', { name: 'Per Diems (1)' }).waitFor();
  await page.getByText('Lunch').first().click();
  await page.getByRole('button', { name: 'Download Selected (1)' }).waitFor();
  await shootBoth(page, 'road-gallery-folder');
  assert.deepEqual(alerts.errors, [], "no failure was shown");

  await moveWithinApp(page, '/shared-receipts');
  await page.getByRole('heading', { name: 'Tour ID required' }).waitFor();

  // A viewer member of the artist whose only module is the day sheets may read the tour but not its road money.
  const strangerEmail = uniqueEmail('road-denied');
  const strangerId = await createConfirmedAccount(backend, { email: strangerEmail, password: WALK_PASSWORD, fullName: 'Road Stranger' });
  const membership = randomUUID();
  await insertAsService(backend, 'artist_members', { id: membership, artist_id: owner.artistId, user_id: strangerId, role: 'viewer' });
  await insertAsService(backend, 'user_module_access', { id: randomUUID(), artist_member_id: membership, module: 'tourvane' });
  const { page: stranger } = await signedInBudgetPage(t, site, browser.context, strangerEmail);
  await moveWithinApp(stranger, `/on-the-road-dashboard?tourId=${owner.tourId}`);
  await stranger.getByRole('heading', { name: 'Access Denied' }).waitFor();
  await stranger.getByText("You don't have permission to view On The Road for this tour.").waitFor();
  await stranger.getByText(`Contact your admin to request access to "${owner.artistName}".`).waitFor();
  const debug = await stranger.getByTestId('road-access-debug').innerText();
  assert.match(debug, new RegExp(`Membership: viewer \\(${membership}\\)`));
  assert.match(debug, /Modules: tourvane/);
  assert.match(debug, /On The Road access: NO/);
  assert.equal(await stranger.getByText('Cash on Hand').count(), 0);
  await shootBoth(stranger, 'road-access-denied');

  // A tour the user cannot read at all (here: one the store has no row for): the dashboard refuses rather than
  // spinning.
  const outsiderEmail = uniqueEmail('road-outsider');
  await createConfirmedAccount(backend, { email: outsiderEmail, password: WALK_PASSWORD, fullName: 'Road Outsider' });
  const { page: outsider } = await signedInBudgetPage(t, site, browser.context, outsiderEmail);
  await moveWithinApp(outsider, `/on-the-road-dashboard?tourId=${randomUUID()}`);
  await outsider.getByRole('heading', { name: 'Access Denied' }).waitFor();
  await outsider.getByText("You don't have permission to view On The Road for this tour.").waitFor();
  await outsider.getByText('This tour does not exist or is not shared with you.').waitFor();
  assert.equal(await outsider.getByText('Loading tour...').count(), 0);
  await outsider.getByRole('link', { name: 'Back to Home' }).waitFor();
  await shootBoth(outsider, 'road-no-tour');
});

test('on the road: an admin creates a tour from the list and deletes tours with their expenses and cash', { timeout: 300000 }, async (t) => {
  const admin = await ownedTour(backend, 'road-admin', { role: 'admin' });
  const other = await ownedTour(backend, 'road-other');
  const money = (tourId, tag) => [
    ['expenses', { id: randomUUID(), tour_id: tourId, amount: 12, currency: 'GBP', category: 'misc_expenses', payment_method: 'cash', expense_date: '2026-09-02', vendor: `Taxi ${tag}` }],
    ['cash_entries', { id: randomUUID(), tour_id: tourId, amount: 40, currency: 'GBP', description: `Float ${tag}`, date: '2026-09-01', created_by: 'user' }],
  ];
  for (const [table, row] of [...money(admin.tourId, 'a'), ...money(other.tourId, 'b')]) await insertAsService(backend, table, row);
  const { page, alerts } = await signedInBudgetPage(t, site, browser.context, admin.email);
  await moveWithinApp(page, `/on-the-road?artist=${encodeURIComponent(admin.artistName)}`);
  await page.getByRole('heading', { name: 'Current / Upcoming Tours' }).waitFor();
  await page.getByText('Diagnostics', { exact: true }).waitFor();
  await page.getByText(/"role": "admin"/).waitFor();

  // "New Tour": the road module's own form, the artist picked from those the admin may edit; its tours start "active".
  await page.getByRole('button', { name: 'New Tour' }).click();
  const dialog = page.getByRole('dialog', { name: 'Create New Tour' });
  await dialog.getByLabel('Tour Name').fill('Road Run');
  await dialog.getByLabel('Choose an artist').selectOption(admin.artistName);
  assert.equal(await dialog.getByPlaceholder('Or type new artist name...').inputValue(), admin.artistName);
  await dialog.getByLabel('Start Date').fill('2026-10-01');
  await dialog.getByLabel('End Date').fill('2026-10-04');
  await shootBoth(page, 'road-new-tour', { fullPage: false });
  await dialog.getByRole('button', { name: 'Create Tour' }).click();
  const modules = page.getByRole('dialog').filter({ hasText: 'Select which modules this tour should be available in:' });
  await modules.waitFor();
  await modules.getByRole('button', { name: 'Save Changes' }).click();
  await modules.waitFor({ state: 'detached' });
  const [made] = await eventually(backend, `tours?artist_name=eq.${encodeURIComponent(admin.artistName)}&name=eq.Road%20Run&select=id,status,artist_id,start_date,end_date`);
  assert.deepEqual([made.status, made.artist_id, made.start_date, made.end_date], ['active', admin.artistId, '2026-10-01', '2026-10-04']);
  await eventually(backend, `tour_module_links?tour_id=eq.${made.id}&module_name=eq.on_the_road&select=id`);
  const cards = page.getByTestId('road-tour-card');
  await cards.filter({ hasText: 'Road Run' }).waitFor();
  await shootBoth(page, 'road-list-artist');

  // Deleting asks first; "Cancel" keeps everything.
  const deleteSeeded = page.getByRole('button', { name: `Delete ${admin.tourName}` });
  await deleteSeeded.click();
  const confirmation = page.getByRole('alertdialog', { name: 'Delete Tour' });
  await confirmation.getByText('Are you sure you want to delete this tour and all its expenses? This cannot be undone.').waitFor();
  await confirmation.getByRole('button', { name: 'Cancel' }).click();
  await confirmation.waitFor({ state: 'detached' });
  assert.equal((await serviceRows(backend, `tours?id=eq.${admin.tourId}&select=id`)).length, 1);

  // "Delete": the tour goes with its expense and cash entry; another artist's tour keeps its own.
  await deleteSeeded.click();
  await confirmation.getByRole('button', { name: 'Delete', exact: true }).click();
  await cards.filter({ hasText: admin.tourName }).waitFor({ state: 'detached' });
  await eventually(backend, `tours?id=eq.${admin.tourId}&select=id`, (rows) => rows.length === 0);
  for (const table of ['expenses', 'cash_entries']) {
    assert.deepEqual(await serviceRows(backend, `${table}?tour_id=eq.${admin.tourId}&select=id`), [], `${table} of the deleted tour`);
    assert.equal((await serviceRows(backend, `${table}?tour_id=eq.${other.tourId}&select=id`)).length, 1, `${table} of another tour`);
  }

  // The last tour gone, the artist's empty list offers "Create Tour".
  await page.getByRole('button', { name: 'Delete Road Run' }).click();
  await confirmation.getByRole('button', { name: 'Delete', exact: true }).click();
  await page.getByRole('heading', { name: `No Tours for ${admin.artistName}` }).waitFor();
  await page.getByText('Create a tour to start tracking finances on the road').waitFor();
  await shootBoth(page, 'road-list-empty-artist');

  // "Create Tour" opens the same form, emptied by the last success; "Cancel" (Escape) keeps what was typed.
  await page.getByRole('button', { name: 'Create Tour' }).click();
  assert.equal(await dialog.getByLabel('Tour Name').inputValue(), '');
  await dialog.getByLabel('Tour Name').fill('First Run');
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });
  await page.getByRole('button', { name: 'Create Tour' }).click();
  assert.equal(await dialog.getByLabel('Tour Name').inputValue(), 'First Run');

  // A typed new artist: the artist is written, owned by the admin, and the running tour names it.
  const newArtist = `Road Newcomer ${randomUUID().slice(0, 8)}`;
  await dialog.getByLabel('Choose an artist').selectOption('+ Enter New Artist');
  await dialog.getByPlaceholder('Or type new artist name...').fill(newArtist);
  await dialog.getByLabel('Start Date').fill('2026-11-02');
  await shootBoth(page, 'road-new-tour-new-artist', { fullPage: false });
  await dialog.getByRole('button', { name: 'Create Tour' }).click();
  await modules.waitFor();
  await modules.getByRole('button', { name: 'Save Changes' }).click();
  await modules.waitFor({ state: 'detached' });
  const [artistRow] = await eventually(backend, `artists?name=eq.${encodeURIComponent(newArtist)}&select=id,owner_email`);
  assert.equal(artistRow.owner_email, admin.email);
  const [first] = await eventually(backend, `tours?name=eq.First%20Run&artist_name=eq.${encodeURIComponent(newArtist)}&select=id,status,artist_id,start_date,end_date`);
  assert.deepEqual([first.status, first.artist_id, first.start_date, first.end_date], ['active', artistRow.id, '2026-11-02', null]);
  await eventually(backend, `tour_module_links?tour_id=eq.${first.id}&module_name=eq.on_the_road&select=id`);
  await page.getByRole('button', { name: '← Back to Artists' }).click();
  await page.getByRole('button', { name: new RegExp(newArtist) }).waitFor();
  assert.deepEqual(alerts.errors, [], 'no failure was shown');
});

test('on the road: an expense allocated after saving, and an allocation the backend refuses', { timeout: 300000 }, async (t) => {
  const owner = await ownedTour(backend, 'road-allocate');
  await insertAsService(backend, 'tour_module_links', { id: randomUUID(), tour_id: owner.tourId, module_name: 'on_the_road' });
  const lineId = randomUUID();
  await insertAsService(backend, 'budget_items', { id: lineId, tour_id: owner.tourId, category: 'misc_expenses', description: 'Taxis', quantity: 1, unit_cost: 200, total_cost: 200 });
  // A crew member edits through an editor grant for the artist, which is later lowered to viewing.
  const crewEmail = uniqueEmail('road-crew');
  await createConfirmedAccount(backend, { email: crewEmail, password: WALK_PASSWORD, fullName: 'Cass Crew' });
  const grantId = randomUUID();
  await insertAsService(backend, 'artist_permissions', { id: grantId, user_email: crewEmail, artist_name: owner.artistName, artist_id: owner.artistId, permission_level: 'editor' });
  const { page, alerts } = await signedInBudgetPage(t, site, browser.context, crewEmail);
  await moveWithinApp(page, `/on-the-road-dashboard?tourId=${owner.tourId}`);
  await page.getByText('On The Road Dashboard').waitFor();

  const dialog = page.getByTestId('manual-expense-dialog');
  const allocate = page.getByTestId('allocate-expense-dialog');
  const expenseThenAllocate = async (description, amount) => {
    await page.getByRole('button', { name: 'Add Expense' }).click();
    await dialog.getByLabel('Description *').fill(description);
    await dialog.getByLabel('Amount (Net)').fill(amount);
    await dialog.getByLabel('Allocate to budget line after saving').check();
    await dialog.getByRole('button', { name: 'Save Expense' }).click();
    await allocate.getByRole('heading', { name: 'Allocate to Budget Line' }).waitFor();
    await allocate.getByRole('tab', { name: 'Misc Expenses' }).click();
    await allocate.getByRole('button', { name: /Taxis/ }).click();
    const [expense] = await eventually(backend, `expenses?tour_id=eq.${owner.tourId}&description=eq.${description}&select=id`);
    return expense.id;
  };
  const allocationsOf = (expenseId) => serviceRows(backend, `budget_allocations?expense_id=eq.${expenseId}&select=budget_line_id,allocated_amount`);

  const airport = await expenseThenAllocate('Airport run', '42');
  await allocate.getByRole('button', { name: 'Allocate' }).click();
  await allocate.waitFor({ state: 'hidden' });
  await alerts.seen(1);
  assert.deepEqual([...alerts], ['✅ Expense allocated to budget line successfully']);
  assert.deepEqual((await allocationsOf(airport)).map((r) => [r.budget_line_id, Number(r.allocated_amount)]), [[lineId, 42]]);

  // The grant is lowered while the dialog is open: the backend refuses the allocation and the alert says why.
  const hotel = await expenseThenAllocate('Hotel run', '18');
  await updateAsService(backend, 'artist_permissions', grantId, { permission_level: 'viewer' });
  await allocate.getByRole('button', { name: 'Allocate' }).click();
  await allocate.waitFor({ state: 'hidden' });
  await alerts.seen(2);
  assert.equal(alerts.length, 2);
  assert.match(alerts[1], /^Failed to allocate: .*row-level security.*budget_allocations/);
  assert.deepEqual(await allocationsOf(hotel), []);
});
