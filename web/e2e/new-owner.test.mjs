// A new account finds its way in, in Chromium against the built front end and the running local backend, with no
// row written for it by the service key: signed up and confirmed through the link in its mail, it reaches Artist
// Management from the empty home page, creates its own artist and is offered "New Tour" on the artist's
// page; the tour it creates there, with one show, is linked to every module and listed in the day-sheet, road
// and budgeting modules, whose lists open that show's day sheet and the tour's budget; on the tour's page the
// show's income is entered and its settlement attached.
// Build with the backend's settings first (tools/build-web.sh); these tests fail without a backend.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { createConfirmedAccount, eventually, readBackendEnv, uniqueEmail } from './support/accounts.mjs';
import { moveWithinApp } from './support/browser.mjs';
import { useSite, watchedPage } from './support/harness.mjs';
import { signIn } from './landing-page.mjs';
import { shootBoth } from './support/screens.mjs';

const shared = useSite();

const showYear = new Date().getFullYear() + 1;
const showDate = `${showYear}-05-14`;

test('A new owner: from the empty home page to their own artist, a tour with a show, its day sheet and its budget', async (t) => {
  const backend = await readBackendEnv();
  const email = uniqueEmail('new-owner');
  await createConfirmedAccount(backend, { email, password: 'owner-pass-1', fullName: 'Nia New' });
  const artistName = `First Light ${randomUUID().slice(0, 8)}`;

  const page = await watchedPage(t, shared.browser.context);
  await page.setViewportSize({ width: 1280, height: 800 });
  await signIn(page, shared.site.url, email, 'owner-pass-1');
  await page.getByText('No Artists Yet').waitFor();
  await shootBoth(page, 'new-owner-home', { fullPage: false });
  await page.getByRole('link', { name: 'Create Artist' }).click();

  await page.getByRole('button', { name: 'New artist' }).click();
  await page.getByLabel('Artist name').fill(artistName);
  await page.getByRole('button', { name: 'Save' }).click();
  await page.getByText(artistName).first().waitFor();

  await moveWithinApp(page, `/artist-tours?artist=${encodeURIComponent(artistName)}`);
  await page.getByText('No Tours Yet').waitFor();
  await page.getByRole('button', { name: 'New Tour' }).waitFor();
  await shootBoth(page, 'new-owner-artist', { fullPage: false });

  // A tour with one show, created on the artist's page.
  const tourName = 'Opening Run';
  await page.getByRole('button', { name: 'New Tour' }).click();
  const dialog = page.getByRole('dialog', { name: 'Create New Tour' });
  await dialog.getByLabel('Tour Name').fill(tourName);
  await dialog.getByLabel('Start Date').fill(showDate);
  await dialog.getByLabel('End Date').fill(showDate);
  await dialog.locator('#venue-new-name').fill('Roundhouse');
  await dialog.locator('#venue-new-city').fill('London');
  await dialog.locator('#venue-new-country').selectOption('GB');
  await dialog.locator('#venue-new-date').fill(showDate);
  await dialog.locator('#venue-new-guaranteed').fill('5000');
  await dialog.getByRole('button', { name: 'Add Venue' }).click();
  await dialog.getByRole('button', { name: 'Create Tour' }).click();
  await dialog.waitFor({ state: 'detached' });
  await page.getByTestId('tour-tile').filter({ hasText: tourName }).waitFor();

  // The day-sheet module lists the owner's artist and its tour; the tour opens, then the show's day sheet.
  await moveWithinApp(page, '/tourvane');
  await page.getByTestId('tourvane-artist-card').filter({ hasText: artistName }).click();
  await page.getByTestId('tourvane-tour-card').filter({ hasText: tourName }).waitFor();
  await shootBoth(page, 'new-owner-day-sheet-list', { fullPage: false });
  await page.getByTestId('tourvane-tour-card').filter({ hasText: tourName }).click();
  await page.waitForURL(/tourvane-tour\?id=/);
  const tourId = new URL(page.url().replace('#', '')).searchParams.get('id');
  // The artist page linked the new tour to every module, as every way of creating a tour does, so that it is
  // listed for anyone who may use those modules for the artist, not only for its owner.
  const links = await eventually(backend, `tour_module_links?tour_id=eq.${tourId}&select=module_name,enabled_by`, (rows) => rows.length >= 4);
  assert.deepEqual(links.map((link) => link.module_name).sort(), ['budgeting', 'merch', 'on_the_road', 'tourvane']);
  assert.ok(links.every((link) => link.enabled_by === email));
  await moveWithinApp(page, `/tourvane-tour?tour=${tourId}&date=${showDate}`);
  await page.getByTestId('day-header').waitFor();
  await page.getByText('Roundhouse').first().waitFor();
  await shootBoth(page, 'new-owner-day-sheet', { fullPage: false });

  // The road module lists it too.
  await moveWithinApp(page, '/on-the-road');
  await page.getByTestId('road-artist-cards').getByRole('button', { name: new RegExp(artistName) }).click();
  await page.getByRole('link', { name: new RegExp(tourName) }).waitFor();

  // The budgeting module lists the tour too; its detail page opens the budget.
  await moveWithinApp(page, '/tours');
  await page.getByTestId('artist-card').filter({ hasText: artistName }).click();
  await page.getByRole('link', { name: `Open ${tourName}` }).click();

  // The show's income, entered on the tour's page, and its settlement attached to it.
  await page.getByRole('button', { name: 'Add Income' }).first().click();
  const incomeForm = page.getByTestId('income-form');
  await incomeForm.getByLabel('Description *').fill('Roundhouse fee');
  await incomeForm.getByLabel('✓ Guaranteed Amount').fill('5000');
  await incomeForm.getByLabel('Date *').fill(showDate);
  await incomeForm.getByRole('button', { name: 'Add Income' }).click();
  await incomeForm.waitFor({ state: 'hidden' });
  await page.getByRole('tab', { name: 'Income' }).click();
  const income = page.getByTestId('income-list').getByRole('listitem').filter({ hasText: 'Roundhouse fee' });
  await income.locator('input[type=file]').setInputFiles({ name: 'roundhouse-settlement.pdf', mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4\n% Roundhouse settlement\n%%EOF\n') });
  await page.getByText('Settlement attached').waitFor();
  await income.getByRole('button', { name: 'roundhouse-settlement.pdf' }).waitFor();
  const [settled] = await eventually(backend, `income?tour_id=eq.${tourId}&settlement_url=not.is.null&select=settlement_name,settlement_url`, (rows) => rows.length > 0);
  assert.equal(settled?.settlement_name, 'roundhouse-settlement.pdf');
  await shootBoth(page, 'new-owner-settlement', { fullPage: false });

  await page.getByRole('link', { name: 'Manage Budget' }).click();
  await page.getByRole('heading', { name: `${tourName} - Budget` }).waitFor();
  await shootBoth(page, 'new-owner-budget', { fullPage: false });
});
