// The budget page in Chromium against the built front end and the running local backend: the screen
// without a tour, then a tour's budget opened, lines added in three editors with their figures checked
// on screen and on the backend, a custom category, and a version saved and restored.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { createConfirmedAccount, eventually, insertAsService, readBackendEnv, serviceRows, uniqueEmail, updateAsService } from './support/accounts.mjs';
import { launchBrowser, moveWithinApp } from './support/browser.mjs';
import { useSite, watchedPage } from './support/harness.mjs';
import { backgroundBelowFirstScreen, shootBoth } from './support/screens.mjs';
import { signIn } from './landing-page.mjs';
import { collectMessages, nextMessage } from './support/feedback.mjs';

const shared = useSite({ withBrowser: false });
const PASSWORD = 'budget-walk-1';

async function signedInPage(t, email) {
  const browser = await launchBrowser();
  const page = await watchedPage(t, browser.context, { close: () => browser.close() });
  await page.setViewportSize({ width: 1280, height: 900 });
  await signIn(page, shared.site.url, email, PASSWORD);
  return page;
}

/** An account, an artist it administers and a tour of four days with one typed day. */
async function budgetTour(backend, tag) {
  const email = uniqueEmail(tag);
  const ownerId = await createConfirmedAccount(backend, { email, password: PASSWORD, fullName: 'Budget Owner' });
  const artistId = randomUUID();
  const artistName = `Budget Band ${artistId.slice(0, 8)}`;
  await insertAsService(backend, 'artists', { id: artistId, name: artistName, owner_email: email });
  await insertAsService(backend, 'artist_members', { id: randomUUID(), artist_id: artistId, user_id: ownerId, role: 'admin' });
  const tourId = randomUUID();
  const tourName = `Spring Run ${tourId.slice(0, 4)}`;
  await insertAsService(backend, 'tours', {
    id: tourId, name: tourName, artist_id: artistId, artist_name: artistName, status: 'planning', start_date: '2026-06-01', end_date: '2026-06-04', created_by: email,
  });
  await insertAsService(backend, 'tour_dates', { id: randomUUID(), tour_id: tourId, date: '2026-06-02', day_type: 'travel_day', name: 'Travel Day' });
  return { email, ownerId, artistId, tourId, tourName };
}

test('budget: add lines in three editors, check the figures, save a version and restore it', { timeout: 240000 }, async (t) => {
  const backend = await readBackendEnv();
  const { email, tourId, tourName } = await budgetTour(backend, 'budget');

  const page = await signedInPage(t, email);
  await moveWithinApp(page, '/tour-budget');
  await page.getByRole('heading', { name: 'No Tour Selected' }).waitFor();
  await page.getByText('tourId: NULL').waitFor();

  await moveWithinApp(page, `/tour-budget?id=${tourId}`);
  await page.getByRole('heading', { name: `${tourName} - Budget` }).waitFor();
  const scenarios = await eventually(backend, `budgets?tour_id=eq.${tourId}&select=id,name,is_default`, (rows) => rows.length === 1);
  assert.deepEqual(scenarios.map((s) => [s.name, s.is_default]), [['Default Budget', true]]);

  // Salaries: 250 × 3 + 100 × 1.5, per diems of 40.
  await page.getByRole('tab', { name: 'Salaries' }).click();
  await page.getByRole('button', { name: 'Add Crew Member' }).click();
  await page.getByLabel('Crew Name *').fill('Sam Rivers');
  await page.getByLabel('Show Day Rate (£)').fill('250');
  await page.getByLabel('Number of Show Days').fill('3');
  await page.getByLabel('Travel Day Rate (£)').fill('100');
  await page.getByLabel('Number of Travel Days').fill('2');
  await page.getByLabel('Per Diem Rate (£/day)').fill('40');
  await page.getByText('Total per diems: £200.00').waitFor();
  await page.getByLabel('Number of Travel Days').fill('1.5');
  await page.getByText('£900.00').first().waitFor();
  await page.getByRole('button', { name: 'Add', exact: true }).click();
  await page.getByText('Sam Rivers', { exact: true }).waitFor();
  const salary = await eventually(backend, `salary_line_items?tour_id=eq.${tourId}&select=id,total_cost`, (rows) => rows.length === 1);
  assert.equal(Number(salary[0].total_cost), 900);
  const companions = await eventually(backend, `budget_items?tour_id=eq.${tourId}&select=description,quantity,total_cost&order=description`, (rows) => rows.length === 2);
  assert.deepEqual(companions.map((c) => [c.description, Number(c.quantity), Number(c.total_cost)]), [['Airfare - Sam Rivers', 1, 0], ['Per Diems - Sam Rivers', 4.5, 180]]);
  await shootBoth(page, 'budget-salaries');

  // Accommodation: 2 rooms × 100 plus VAT; bus: 240 miles of diesel at 1.50 a litre.
  await page.getByRole('tab', { name: 'Accommodation & Transport' }).click();
  await page.getByRole('button', { name: 'Add Accommodation' }).click();
  await page.getByLabel('Date *').fill('2026-06-01');
  await page.getByLabel('Hotel Name').fill('Station Hotel');
  await page.getByLabel('Number of Rooms').fill('2');
  await page.getByLabel('Rate per Room (£)').fill('100');
  await page.getByLabel('VAT Treatment').selectOption('plus_vat');
  await page.getByRole('button', { name: 'Add', exact: true }).click();
  await page.getByText('Plus VAT (£40.00 VAT)').waitFor();
  await page.getByRole('button', { name: 'Add Expense' }).last().click(); // the bus editor's, below the page's own
  await page.getByLabel('Expense Type *').selectOption('mileage');
  await page.getByLabel('Miles Driven').fill('240');
  await page.getByText('10.00 gal').waitFor();
  await page.getByText('45.46 L').waitFor();
  await page.getByRole('button', { name: 'Add', exact: true }).click();
  await page.getByText('(45.5L used)').waitFor();
  const bus = await eventually(backend, `bus_expense_items?tour_id=eq.${tourId}&select=total_cost,calculated_diesel_cost`, (rows) => rows.length === 1);
  assert.deepEqual([Number(bus[0].total_cost), Number(bus[0].calculated_diesel_cost)], [68.19, 68.19]);
  const rooms = await eventually(backend, `accommodation_line_items?tour_id=eq.${tourId}&select=total_cost,vat_amount`, (rows) => rows.length === 1);
  assert.deepEqual([Number(rooms[0].total_cost), Number(rooms[0].vat_amount)], [240, 40]);
  await shootBoth(page, 'budget-accommodation');

  // A custom category, and the same name again.
  await page.getByRole('button', { name: 'Add Category' }).click();
  await page.getByLabel('Category Name *').fill('Merch Stand');
  await page.getByRole('button', { name: 'Add Category' }).last().click();
  await page.getByRole('tab', { name: 'Other Expenses' }).click();
  await page.getByText('Custom', { exact: true }).waitFor();
  await page.getByRole('button', { name: 'Add Category' }).click();
  await page.getByLabel('Category Name *').fill('merch stand');
  const messages = await collectMessages(page);
  const refused = nextMessage(messages);
  await page.getByRole('button', { name: 'Add Category' }).last().click();
  assert.equal(await refused, 'A category with this name already exists');
  await page.keyboard.press('Escape');

  // Summary: 900 + 180 + 240 + 68.19 budgeted, no income yet.
  await page.getByRole('tab', { name: 'Summary' }).click();
  await page.getByTestId('summary-hero-line').getByText('£0 income · £1,388 budgeted · £0 spent · 0% used').waitFor();
  assert.equal(await page.getByTestId('header-guaranteed').textContent(), '-£1,388.19');
  await page.getByRole('button', { name: 'Routing' }).click();
  const routing = page.getByTestId('routing-strip');
  await routing.getByText('Travel Day', { exact: true }).waitFor();
  assert.equal(await routing.getByText('Location TBC').count(), 3, 'the three days without a show date or income');
  await shootBoth(page, 'budget-summary');

  // A named version, then the salary deleted and the version restored.
  await page.getByRole('button', { name: 'History' }).click();
  await page.getByRole('button', { name: 'Save current as version' }).click();
  await page.getByLabel('Version note').fill('  Final  ');
  await page.getByRole('button', { name: 'Save version' }).click();
  await page.getByText('Version saved').first().waitFor();
  await eventually(backend, `budget_snapshots?tour_id=eq.${tourId}&change_note=eq.Final&select=id`, (rows) => rows.length === 1);
  // The save dialog closes itself; Escape then closes the history, once the closing dialog no longer takes the key.
  await page.getByRole('dialog', { name: 'Save current as version' }).waitFor({ state: 'detached' });
  await page.keyboard.press('Escape');
  await page.getByRole('dialog').waitFor({ state: 'detached' });

  await page.getByRole('tab', { name: 'Salaries' }).click();
  // The bin deletes the line at once: no question is asked.
  await page.getByTestId('budget-line').filter({ hasText: 'Show Days:' }).getByRole('button', { name: 'Delete' }).click();
  assert.equal(await page.getByRole('alertdialog').count(), 0, 'no confirmation is asked');
  await eventually(backend, `salary_line_items?tour_id=eq.${tourId}&select=id`, (rows) => rows.length === 0);

  await page.getByRole('button', { name: 'History' }).click();
  await page.getByTestId('version-list').getByRole('button', { name: /^Final/ }).click();
  await shootBoth(page, 'budget-history');
  await page.getByRole('button', { name: 'Restore this version' }).click();
  await page.getByRole('alertdialog').getByRole('button', { name: 'Restore' }).click();
  await page.getByText('Restored', { exact: true }).first().waitFor();
  const back = await eventually(backend, `salary_line_items?tour_id=eq.${tourId}&select=id`, (rows) => rows.length === 1);
  assert.equal(back[0].id, salary[0].id, 'the deleted line is back with its id');
  await eventually(backend, `budget_snapshots?tour_id=eq.${tourId}&change_note=eq.Pre-restore%20backup&select=id`, (rows) => rows.length === 1);
  await page.getByText('Sam Rivers', { exact: true }).waitFor();

  // A note on the line tells the tour's creator by e-mail.
  await page.getByTestId('budget-line').filter({ hasText: 'Show Days:' }).getByRole('button', { name: 'Notes' }).click();
  await page.getByPlaceholder('Add your note here...').fill('Check the travel rate');
  await page.getByRole('button', { name: 'Add Note' }).click();
  const notes = await eventually(backend, `budget_notes?tour_id=eq.${tourId}&select=note,line_item_id,actioned`, (rows) => rows.length === 1);
  assert.deepEqual(notes, [{ note: 'Check the travel rate', line_item_id: salary[0].id, actioned: false }]);
  const subject = encodeURIComponent(`New comment on ${tourName} budget`);
  const mails = await eventually(backend, `mail_outbox?recipient=eq.${encodeURIComponent(email)}&subject=eq.${subject}&select=text_body`, (rows) => rows.length === 1);
  assert.match(mails[0].text_body, new RegExp(`/tour-budget\\?id=${tourId}$`));
});

test('budget: reloaded without a backend session, the page shows the device copy, asks nothing anonymously and says to sign in again', { timeout: 180000 }, async (t) => {
  const backend = await readBackendEnv();
  const { email, tourId, tourName } = await budgetTour(backend, 'budget-reload');
  // Enough lines for a page taller than the window.
  for (let i = 0; i < 14; i++) {
    await insertAsService(backend, 'salary_line_items', { id: randomUUID(), tour_id: tourId, crew_name: `Crew ${i}`, total_cost: 100 + i, order: i });
  }
  const page = await signedInPage(t, email);
  await moveWithinApp(page, `/tour-budget?id=${tourId}`);
  await page.getByRole('heading', { name: `${tourName} - Budget` }).waitFor();
  const guaranteed = page.getByTestId('header-guaranteed');
  await guaranteed.filter({ hasText: '-£1,491.00' }).waitFor();
  await page.getByRole('tab', { name: 'Salaries' }).click();
  await page.getByText('Crew 13', { exact: true }).waitFor();

  // A browser keeps the session's tokens in memory only: after a reload the device holds the user, the
  // backend client no session. Nothing may be asked under the public key alone.
  const anonymous = [];
  page.on('request', (request) => {
    if (/\/(rest|functions|storage)\/v1\//.test(request.url()) && request.headers().authorization === `Bearer ${backend.BACKEND_PUBLIC_KEY}`) {
      anonymous.push(request.url());
    }
  });
  await page.reload();
  await page.getByRole('heading', { name: `${tourName} - Budget` }).waitFor();
  await page.getByText('Sign in again to sync.').waitFor();
  await guaranteed.filter({ hasText: '-£1,491.00' }).waitFor();
  await page.getByRole('tab', { name: 'Salaries' }).click();
  await page.getByText('Crew 13', { exact: true }).waitFor();
  assert.deepEqual(anonymous, [], 'no request under the public key alone');
  await shootBoth(page, 'budget-without-session');
  // The frame's background covers the whole long page in both themes, not the first screen only.
  for (const light of [false, true]) {
    const { pageHeight, windowHeight, colours } = await backgroundBelowFirstScreen(page, light);
    assert.ok(pageHeight > windowHeight + 300, `a page taller than the window (${pageHeight} px)`);
    assert.ok(new Set(colours).size > 1, `${light ? 'light' : 'dark'}: one flat colour below the first screen (${colours.join(' | ')})`);
  }
  await backgroundBelowFirstScreen(page, false);

  // An edit made meanwhile waits on the device, and the header's chip counts it.
  await page.getByRole('tab', { name: 'Summary' }).click();
  await page.getByLabel('Budget Notes').fill('Kraków load-in 13:00');
  await page.getByLabel('Budget Notes').blur();
  const chip = page.getByRole('button', { name: /queued/ });
  await chip.filter({ hasText: '1 queued' }).waitFor();

  // Signing in again brings the session back, the word goes, and the user is back on the page they were on.
  await page.getByRole('link', { name: 'Sign in again' }).click();
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password', { exact: true }).fill(PASSWORD);
  await page.getByRole('button', { name: 'Sign In', exact: true }).click();
  await page.getByRole('navigation', { name: 'Main' }).waitFor();
  await page.getByText('Sign in again to sync.').waitFor({ state: 'detached' });
  await page.waitForURL((url) => url.pathname === '/tour-budget' && url.searchParams.get('id') === tourId);
  await page.getByRole('heading', { name: `${tourName} - Budget` }).waitFor();
  await guaranteed.filter({ hasText: '-£1,491.00' }).waitFor();
  // The waiting edit goes with the session, and the chip stops counting it once the backend has it.
  await eventually(backend, `budgets?tour_id=eq.${tourId}&is_default=eq.true&select=notes`, (rows) => rows[0]?.notes === 'Kraków load-in 13:00');
  await chip.waitFor({ state: 'detached' });
  assert.deepEqual(anonymous, []);
});

test('budget: a viewer with the budgeting module sees the figures and no edit control', { timeout: 120000 }, async (t) => {
  const backend = await readBackendEnv();
  const { artistId, tourId, tourName } = await budgetTour(backend, 'budget-owner');
  await insertAsService(backend, 'salary_line_items', { id: randomUUID(), tour_id: tourId, crew_name: 'Jo Viewer', total_cost: 500, order: 0 });
  const viewer = uniqueEmail('budget-viewer');
  const viewerId = await createConfirmedAccount(backend, { email: viewer, password: PASSWORD, fullName: 'Budget Viewer' });
  const member = randomUUID();
  await insertAsService(backend, 'artist_members', { id: member, artist_id: artistId, user_id: viewerId, role: 'viewer' });
  await insertAsService(backend, 'user_module_access', { id: randomUUID(), artist_member_id: member, module: 'budgeting' });

  const page = await signedInPage(t, viewer);
  // The tour has no scenario yet: a viewer's pages read what exists and never try to create the default one.
  const scenarioWrites = [];
  page.on('request', (request) => {
    if (request.method() !== 'GET' && /\/rest\/v1\/budgets(\?|$)/.test(request.url())) scenarioWrites.push(`${request.method()} ${request.url()}`);
  });
  await moveWithinApp(page, `/tour-budget?id=${tourId}`);
  await page.getByRole('heading', { name: `${tourName} - Budget` }).waitFor();
  await page.getByRole('tab', { name: 'Salaries' }).click();
  await page.getByText('Jo Viewer', { exact: true }).waitFor();
  await moveWithinApp(page, `/tour-detail?id=${tourId}`);
  await page.getByTestId('finance-tiles').waitFor();
  await moveWithinApp(page, `/tour-budget?id=${tourId}`);
  await page.getByRole('heading', { name: `${tourName} - Budget` }).waitFor();
  await page.getByRole('tab', { name: 'Salaries' }).click();
  await page.getByText('Jo Viewer', { exact: true }).waitFor();
  assert.deepEqual(scenarioWrites, []);
  assert.equal(await page.getByRole('button', { name: /sync failure/ }).count(), 0);
  assert.deepEqual(await serviceRows(backend, `budgets?tour_id=eq.${tourId}&select=id`), []);
  for (const name of ['Add Category', 'Add Crew Member', 'Edit', 'Delete', 'Notes', 'Expected income']) {
    assert.equal(await page.getByRole('button', { name, exact: true }).count(), 0, `no "${name}" for a viewer`);
  }
  assert.equal(await page.getByText('Add adjustment').count(), 0);
  await page.getByRole('button', { name: 'History' }).waitFor();
  // The Summary's management commission is read, not offered as buttons that do nothing.
  await page.getByRole('tab', { name: 'Summary' }).click();
  await page.getByText('Management Commission', { exact: true }).waitFor();
  for (const value of ['0%', '5%', '10%', '15%', '20%']) assert.equal(await page.getByRole('button', { name: value, exact: true }).count(), 0, `no "${value}" for a viewer`);
  await page.getByText('0%', { exact: true }).first().waitFor();
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.getByText('Management Commission', { exact: true }).scrollIntoViewIfNeeded();
  await shootBoth(page, 'budget-viewer-commission', { fullPage: false });
});

test('budget: a consolidated date range is one row, and re-dating it moves its nights and adds one', { timeout: 120000 }, async (t) => {
  const backend = await readBackendEnv();
  const { email, tourId } = await budgetTour(backend, 'budget-range');
  const page = await signedInPage(t, email);
  await moveWithinApp(page, `/tour-budget?id=${tourId}`);
  await page.getByRole('tab', { name: 'Accommodation & Transport' }).click();
  await page.getByRole('button', { name: 'Add Accommodation' }).click();
  await page.getByLabel('Use date range (book multiple nights)').check();
  await page.getByLabel('Start Date *').fill('2026-06-01');
  await page.getByLabel('End Date *').fill('2026-06-03');
  await page.getByLabel('Number of Rooms').fill('1');
  await page.getByLabel('Rate per Room (£)').fill('80');
  await page.getByRole('button', { name: 'Add', exact: true }).click();
  await page.getByTestId('accommodation-group').getByText('Budgeted (3 nights)').waitFor();
  const path = `accommodation_line_items?tour_id=eq.${tourId}&select=id,date,bulk_group_id,is_consolidated&order=date`;
  const first = await eventually(backend, path, (rows) => rows.length === 3);
  assert.equal(new Set(first.map((r) => r.bulk_group_id)).size, 1);

  await page.getByRole('button', { name: 'Edit whole group' }).click();
  await page.getByLabel('Start Date *').fill('2026-06-02');
  await page.getByLabel('End Date *').fill('2026-06-05');
  await page.getByRole('button', { name: 'Update', exact: true }).click();
  const moved = await eventually(backend, path, (rows) => rows.length === 4 && rows[0].date === '2026-06-02');
  assert.deepEqual(moved.map((r) => r.date), ['2026-06-02', '2026-06-03', '2026-06-04', '2026-06-05']);
  assert.deepEqual(moved.slice(0, 3).map((r) => r.id), first.map((r) => r.id), 'the three nights moved in date order');
  assert.ok(moved.every((r) => r.bulk_group_id === first[0].bulk_group_id && r.is_consolidated));
  await page.getByTestId('accommodation-group').getByText('Budgeted (4 nights)').waitFor();
});

test('budget: a tour without income gets its generated entries, and every page shows the same P/L', { timeout: 240000 }, async (t) => {
  const backend = await readBackendEnv();
  const { email, ownerId, tourId, tourName } = await budgetTour(backend, 'generated');
  // An administrator, who also opens the tour detail page.
  await updateAsService(backend, 'profiles', ownerId, { role: 'admin' });
  await updateAsService(backend, 'tours', tourId, { expected_income_gbp: 3000, home_country: 'GB' });
  await insertAsService(backend, 'tour_dates', { id: randomUUID(), tour_id: tourId, date: '2026-06-01', day_type: 'show_day', name: 'Leadmill', city: 'Sheffield' });
  await insertAsService(backend, 'tour_dates', { id: randomUUID(), tour_id: tourId, date: '2026-06-03', day_type: 'show_day', name: 'Brudenell', city: 'Leeds' });

  const page = await signedInPage(t, email);
  await moveWithinApp(page, `/tour-budget?id=${tourId}`);
  await page.getByRole('heading', { name: `${tourName} - Budget` }).waitFor();
  // Income is the second tab.
  assert.deepEqual((await page.getByRole('tab').allTextContents()).slice(0, 2), ['Summary', 'Income']);
  await page.getByRole('tab', { name: 'Income' }).click();
  const entries = page.getByTestId('income-entry');
  await entries.filter({ hasText: 'Leadmill - Sheffield' }).waitFor();
  await entries.filter({ hasText: 'Brudenell - Leeds' }).waitFor();
  const generated = await eventually(backend, `income?tour_id=eq.${tourId}&select=net_income_gbp,deal_notes`, (rows) => rows.length === 2);
  assert.deepEqual(generated.map((r) => [Number(r.net_income_gbp), r.deal_notes]), [[1500, 'Auto-generated from existing venues'], [1500, 'Auto-generated from existing venues']]);
  // The page's own opening baseline was written and did not stop the generation.
  await eventually(backend, `budget_snapshots?tour_id=eq.${tourId}&change_note=eq.Baseline&select=id`, (rows) => rows.length === 1);
  await shootBoth(page, 'budget-income-generated', { fullPage: false });

  // Merchandise income pushed (gross split, no net split), a cost line and a 10 % commission: the header,
  // the Summary and the tour detail page show the same figures.
  await insertAsService(backend, 'income', {
    id: randomUUID(), tour_id: tourId, description: 'Merch · Tees · Leadmill', date: '2026-06-01', currency: 'GBP', exchange_rate_to_gbp: 1,
    guaranteed_amount: 260, potential_amount: 0, guaranteed_amount_gbp: 260, potential_amount_gbp: 0, amount: 260, amount_gbp: 260,
    income_status: 'guaranteed', net_income_gbp: 260, actual_received_gbp: 260, notes: 'Pushed from Merch module',
  });
  await insertAsService(backend, 'budget_items', { id: randomUUID(), tour_id: tourId, scenario_id: null, category: 'misc_expenses', description: 'Van', total_cost: 500, order: 0 });
  await updateAsService(backend, 'tours', tourId, { management_commission_percent: 10 });
  // A second device reads them all from the backend.
  const second = await signedInPage(t, email);
  await moveWithinApp(second, `/tour-budget?id=${tourId}`);
  await second.getByRole('heading', { name: `${tourName} - Budget` }).waitFor();
  // (3,000 + 260 − 500) less 10 % = 2,484; live: 260 received less 10 % = 234.
  await second.getByTestId('header-guaranteed').getByText('£2,484.00').waitFor();
  await second.getByTestId('summary-guaranteed').getByText('£2,484.00').waitFor();
  assert.equal(await second.getByTestId('header-actual').textContent(), '£234.00');
  assert.equal(await second.getByTestId('summary-live').textContent(), '£234.00');
  await shootBoth(second, 'budget-one-figure');

  await moveWithinApp(second, `/tour-detail?id=${tourId}`);
  const tiles = second.getByTestId('finance-tiles');
  await tiles.getByText('Live Profit').waitFor();
  await tiles.locator('div', { has: second.getByText('Live Profit', { exact: true }) }).last().getByText('£234.00').waitFor();
});
