// A tour manager settling and exporting a Polish show of an artist with a Greek and Japanese name, in Chromium
// against the local backend: the road "Export Report" shows its progress and outcome and prints a złoty cash
// expense in złoty with one-line headers and no internal marker; a new budget scenario says "Creating..." with its
// buttons disabled; "+ Settlement" says what the file is for and where the final fee goes before any picker; the
// day sheet's location is the venue's, never the hotel's, and a day without a venue says so.
/* global document, MutationObserver -- the evaluated callbacks run inside the page */
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { eventually, insertAsService, readBackendEnv, updateAsService } from './support/accounts.mjs';
import { moveWithinApp } from './support/browser.mjs';
import { ownedTour, signedInBudgetPage } from './support/budgetPages.mjs';
import { exportedShown, watchedExport } from './support/exportProgress.mjs';
import { useSite } from './support/harness.mjs';
import { pdfText } from './support/pdfText.mjs';
import { shootBoth } from './support/screens.mjs';

const shared = useSite();
const SHOTS = process.env.TOURVANE_SCREENSHOT_DIR;
let backend;
let scratch;

before(async () => {
  backend = await readBackendEnv();
  scratch = await mkdtemp(join(tmpdir(), 'tourvane-settle-'));
});
after(async () => {
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

/** Watches `locator`'s first match from inside the page and answers each text it showed while disabled. */
async function watchDisabledTexts(page, selector) {
  await page.evaluate((css) => {
    const seen = (globalThis.disabledTexts = []);
    new MutationObserver(() => {
      for (const button of document.querySelectorAll(css)) if (button.disabled) seen.push(button.textContent.trim());
    }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  }, selector);
  return () => page.evaluate(() => globalThis.disabledTexts);
}

test('settle a Polish show and export its reports: progress, outcome and what they print', { timeout: 400000 }, async (t) => {
  const owner = await ownedTour(backend, 'settle');
  const artistName = `Ωμέγα 梅田 ${owner.artistId.slice(0, 6)}`;
  await updateAsService(backend, 'artists', owner.artistId, { name: artistName });
  const tourName = `Trasa Łódź ${owner.tourId.slice(0, 4)}`;
  await updateAsService(backend, 'tours', owner.tourId, { name: tourName, artist_name: artistName, start_date: '2026-12-17', end_date: '2026-12-19' });
  await insertAsService(backend, 'artist_permissions', { id: randomUUID(), user_email: owner.email, artist_name: artistName, artist_id: owner.artistId, permission_level: 'editor' });
  for (const module_name of ['on_the_road', 'tourvane', 'budgeting']) await insertAsService(backend, 'tour_module_links', { id: randomUUID(), tour_id: owner.tourId, module_name });
  const show = { id: randomUUID(), tour_id: owner.tourId, date: '2026-12-18', name: 'Wytwórnia', city: 'Łódź', country: 'PL', day_type: 'show_day' };
  const travel = { id: randomUUID(), tour_id: owner.tourId, date: '2026-12-19', name: 'TBC', city: 'TBC', country: '', day_type: 'travel_day' };
  await insertAsService(backend, 'tour_dates', show);
  await insertAsService(backend, 'tour_dates', travel);
  await insertAsService(backend, 'accommodations', { id: randomUUID(), tour_id: owner.tourId, venue_id: show.id, property_name: 'Hotel Ogrodowa', address: 'ul. Ogrodowa 17, 91-065 Łódź', check_in_date: '2026-12-18', check_out_date: '2026-12-19' });
  await insertAsService(backend, 'accommodations', { id: randomUUID(), tour_id: owner.tourId, venue_id: travel.id, property_name: 'Hotel Dworzec', address: 'ul. Kolejowa 2, 90-001 Łódź', check_in_date: '2026-12-19', check_out_date: '2026-12-20' });
  await insertAsService(backend, 'tourvane_schedule_items', { id: randomUUID(), tour_id: owner.tourId, venue_id: show.id, title: 'Doors — Żółć', start_time: '19:00', time: '19:00', activity: 'Doors', item_type: 'doors', date_offset: 'day_of', visibility_mode: 'everyone', visible_user_ids: [] });
  await insertAsService(backend, 'cash_entries', { id: randomUUID(), tour_id: owner.tourId, date: '2026-12-18', amount: 120, currency: 'GBP', description: 'Merch — Wytwórnia, 18 Dec 2026 [merch:s1:GBP]', created_by: 'user' });
  await insertAsService(backend, 'expenses', {
    id: randomUUID(), tour_id: owner.tourId, expense_date: '2026-12-18', category: 'misc_expenses', description: 'Taksówka — Łódź', vendor: 'Taksówka', amount: 8.72,
    currency: 'GBP', original_amount: 45.9, original_currency: 'PLN', exchange_rate_to_gbp: 0.19, payment_method: 'cash',
  });
  const incomeId = randomUUID();
  await insertAsService(backend, 'income', {
    id: incomeId, tour_id: owner.tourId, scenario_id: null, description: 'Wytwórnia — Łódź', date: '2026-12-18', location: 'Łódź', country: 'Poland', currency: 'GBP',
    exchange_rate_to_gbp: 1, guaranteed_amount: 5000, amount: 5000, amount_gbp: 5000, guaranteed_amount_gbp: 5000, guaranteed_net_gbp: 5000, net_income_gbp: 5000, income_status: 'guaranteed',
  });
  const { page } = await signedInBudgetPage(t, shared.site, shared.browser.context, owner.email);

  // The road report: "Generating PDF..." from the start, then "Exported: …"; the PDF prints the złoty cash
  // expense in złoty, its date and "Currency" headers on one line, and no marker.
  await moveWithinApp(page, `/on-the-road-dashboard?tourId=${owner.tourId}`);
  await page.getByText('Taksówka').first().waitFor();
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    watchedExport(page, () => page.getByRole('button', { name: 'Export Report' }).click(), { progress: 'Generating PDF...', button: 'Generating...', shot: 'settle-road-export-progress' }),
  ]);
  await exportedShown(page, `${tourName} - Expense Report.pdf`);
  const reportPath = join(scratch, 'report.pdf');
  await download.saveAs(reportPath);
  if (SHOTS) await download.saveAs(join(SHOTS, 'settle-expense-report.pdf'));
  const report = (await pdfText(reportPath)).pages.flat();
  assert.ok(report.includes('-PLN45.90'), 'the złoty cash expense is printed in złoty');
  assert.ok(!report.includes('-£0.00'), 'no "-£0.00" beside a złoty cash expense');
  assert.equal(report.filter((item) => item === 'Currency').length, 2, 'both "Currency" headers on one line');
  assert.equal(report.filter((item) => item === '2026-12-18').length, 2, 'both dates on one line');
  assert.ok(!report.join(' ').includes('[merch:'), 'no internal marker');

  // A new scenario: "Creating..." on the disabled button while it is written, then chosen.
  await moveWithinApp(page, `/tour-budget?id=${owner.tourId}`);
  const bar = page.getByTestId('scenario-bar');
  await bar.getByRole('button', { name: 'New Budget Scenario' }).click();
  const dialog = page.getByRole('dialog', { name: 'Create Budget Scenario' });
  await dialog.getByLabel('Scenario Name *').fill('Wariant Ωμέγα 東京');
  const disabledTexts = await watchDisabledTexts(page, '[role="dialog"] button');
  await dialog.getByRole('button', { name: 'Create Scenario' }).click();
  await dialog.waitFor({ state: 'hidden' });
  const seen = await disabledTexts();
  assert.ok(seen.includes('Creating...'), `the pressed button said "Creating..." while disabled (saw ${JSON.stringify([...new Set(seen)])})`);
  assert.ok(seen.includes('Cancel'), 'Cancel was disabled meanwhile');
  await eventually(backend, `budgets?tour_id=eq.${owner.tourId}&name=eq.${encodeURIComponent('Wariant Ωμέγα 東京')}&select=id`, (rows) => rows.length === 1);

  // "+ Settlement": what the file is for and where the final fee goes, before any file picker.
  await bar.getByLabel('Scenario', { exact: true }).selectOption({ label: 'Default Budget' });
  await page.getByRole('tab', { name: 'Income' }).click();
  let pickerOpened = false;
  page.on('filechooser', () => (pickerOpened = true));
  await page.getByRole('button', { name: '+ Settlement' }).click();
  const explainer = page.getByTestId('settlement-explainer');
  await explainer.getByRole('heading', { name: 'Attach a settlement sheet' }).waitFor();
  await explainer.getByText(/settlement you and the promoter signed for Wytwórnia — Łódź/).waitFor();
  await explainer.getByText(/enter it under "Received" on this card/).waitFor();
  assert.equal(pickerOpened, false, 'no file picker before the explanation');
  for (const size of [{ width: 1280, height: 800 }, { width: 390, height: 844 }]) {
    await page.setViewportSize(size);
    await shootBoth(page, `settle-explainer-${size.width}`, { fullPage: false });
  }
  await page.setViewportSize({ width: 1280, height: 900 });
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), explainer.getByRole('button', { name: 'Choose settlement file' }).click()]);
  await chooser.setFiles({ name: 'rozliczenie-Łódź.pdf', mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4\n% settlement\n') });
  await page.getByText('Settlement attached').waitFor();
  await eventually(backend, `income?id=eq.${incomeId}&select=settlement_name`, (rows) => rows[0]?.settlement_name === 'rozliczenie-Łódź.pdf');

  // The day sheet: the venue's location (the day's city), never the hotel's address; a day without a venue says so.
  await moveWithinApp(page, `/tourvane-tour?tourId=${owner.tourId}&date=2026-12-18`);
  await page.getByTestId('schedule-section').getByText('Doors — Żółć').waitFor();
  await page.getByRole('button', { name: 'Export Daysheet' }).click();
  const single = page.getByTestId('export-day-dialog');
  await single.getByText('Location: Łódź, Poland').waitFor();
  await shootBoth(page, 'settle-day-export-1280', { fullPage: false });
  // Without the hotel's section the address must appear nowhere.
  await single.getByRole('checkbox', { name: /^Accommodation/ }).click();
  const [sheet] = await Promise.all([page.waitForEvent('download'), single.getByRole('button', { name: 'Export PDF' }).click()]);
  const sheetPath = join(scratch, 'sheet.pdf');
  await sheet.saveAs(sheetPath);
  if (SHOTS) await sheet.saveAs(join(SHOTS, 'settle-day-sheet.pdf'));
  const words = (await pdfText(sheetPath)).pages.flat().join(' ');
  assert.match(words, /Łódź, Poland/);
  assert.doesNotMatch(words, /Ogrodowa/);
  await single.waitFor({ state: 'hidden' });

  // On a phone (the narrow layout has its own export card).
  await page.setViewportSize({ width: 390, height: 844 });
  await moveWithinApp(page, `/tourvane-tour?tourId=${owner.tourId}&date=2026-12-19`);
  await page.getByRole('tab', { name: 'Notes & Files' }).click();
  await page.getByRole('button', { name: 'Export Daysheet' }).click();
  await page.getByTestId('export-day-dialog').getByText('Location: No venue set for this day').waitFor();
  await shootBoth(page, 'settle-day-export-390', { fullPage: false });
});
