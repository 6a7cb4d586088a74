// The budget data recovery page in Chromium: a user with profile role "user" lands on the home page; an
// administrator backs up a tour's budget (a two-space JSON file, a new name each time) and repairs lines
// without a scenario.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import { eventually, insertAsService, readBackendEnv } from './support/accounts.mjs';
import { moveWithinApp } from './support/browser.mjs';
import { ownedTour, signedInBudgetPage } from './support/budgetPages.mjs';
import { shootBoth } from './support/screens.mjs';
import { useSite } from './support/harness.mjs';

const shared = useSite();

test('recovery: a plain user is sent home', { timeout: 120000 }, async (t) => {
  const backend = await readBackendEnv();
  const user = await ownedTour(backend, 'recovery-user');
  const { page } = await signedInBudgetPage(t, shared.site, shared.browser.context, user.email);
  await moveWithinApp(page, '/budget-data-recovery');
  await page.waitForURL((url) => url.pathname === '/');
  assert.equal(await page.getByText('Budget Data Recovery').count(), 0);
});

test('recovery: an administrator backs up and repairs a tour\'s budget', { timeout: 240000 }, async (t) => {
  const backend = await readBackendEnv();
  const admin = await ownedTour(backend, 'recovery-admin', { role: 'admin' });
  const defaultId = randomUUID();
  await insertAsService(backend, 'budgets', { id: defaultId, tour_id: admin.tourId, name: 'Default Budget', is_default: true });
  await insertAsService(backend, 'salary_line_items', { id: randomUUID(), tour_id: admin.tourId, crew_name: 'Ana', total_cost: 100 });
  await insertAsService(backend, 'salary_line_items', { id: randomUUID(), tour_id: admin.tourId, crew_name: 'Ben', total_cost: 200, scenario_id: defaultId });
  await insertAsService(backend, 'budget_items', { id: randomUUID(), tour_id: admin.tourId, description: 'Van', scenario_id: '' });
  await insertAsService(backend, 'budget_allocations', { id: randomUUID(), tour_id: admin.tourId });

  const { page, alerts } = await signedInBudgetPage(t, shared.site, shared.browser.context, admin.email);
  await moveWithinApp(page, '/budget-data-recovery');
  await page.getByRole('heading', { name: 'Budget Data Recovery' }).waitFor();
  await page.getByLabel('Select Tour').selectOption({ label: `${admin.tourName} - ${admin.artistName}` });

  const names = [];
  for (const round of [1, 2]) {
    const download = page.waitForEvent('download');
    await page.getByRole('button', { name: 'Download Backup' }).click();
    const file = await download;
    names.push(file.suggestedFilename());
    const text = await readFile(await file.path(), 'utf8');
    const backup = JSON.parse(text);
    assert.equal(text, JSON.stringify(backup, null, 2), 'indented by two spaces');
    assert.deepEqual([backup.counts.salaries, backup.counts.allocations, backup.counts.scenarios], [2, 1, 1]);
    await alerts.seen(round);
    assert.equal(alerts.at(-1), 'Backup created with 5 records.');
    // The second backup comes a second later by the page's clock.
    if (round === 1) {
      const second = await page.evaluate(() => Math.floor(Date.now() / 1000));
      await page.waitForFunction((shown) => Math.floor(Date.now() / 1000) > shown, second);
    }
  }
  assert.notEqual(names[0], names[1]);
  assert.ok(names.every((n) => n.startsWith(`budget-backup-${admin.tourId}-`) && n.endsWith('.json')), names.join(', '));
  const panel = page.getByText('Backup Created').locator('..');
  await panel.getByText('Salaries: 2').waitFor();
  await panel.getByText('Allocations: 1').waitFor();

  await page.getByRole('button', { name: 'Repair Legacy Items' }).click();
  const confirmDialog = page.getByRole('alertdialog');
  await confirmDialog.getByText('This will assign all unassigned budget items to the Default Budget (scenario_id: null). Continue?').waitFor();
  await confirmDialog.getByRole('button', { name: 'Repair' }).click();
  await alerts.seen(3);
  assert.equal(alerts.at(-1), 'Repaired 2 budget items.');
  await page.getByText('Total items repaired: 2').waitFor();
  await shootBoth(page, 'budget-data-recovery');
  const rows = await eventually(backend, `salary_line_items?tour_id=eq.${admin.tourId}&select=scenario_id`);
  assert.deepEqual(rows.map((r) => r.scenario_id), [defaultId, defaultId]);
});
