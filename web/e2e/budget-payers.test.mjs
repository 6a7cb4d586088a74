// Who pays for budget lines, in Chromium against the local backend: a 1,000 line split between funding,
// the promoter and the band through "Paid by"; the band alone short of the total; a settled reimbursement
// that stays settled when its amount is edited; a funding source over its agreed amount, and its removal
// clearing its parts from the three lines that name it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { eventually, insertAsService, readBackendEnv, serviceRows } from './support/accounts.mjs';
import { moveWithinApp } from './support/browser.mjs';
import { ownedTour, signedInBudgetPage } from './support/budgetPages.mjs';
import { shootBoth } from './support/screens.mjs';
import { useSite } from './support/harness.mjs';

const shared = useSite();

const parts = (value) => (typeof value === 'string' ? JSON.parse(value) : value);

test('payers: Paid by splits, reimbursement marks and funding sources', { timeout: 240000 }, async (t) => {
  const backend = await readBackendEnv();
  const owner = await ownedTour(backend, 'payers');
  const scenario = randomUUID();
  const source = randomUUID();
  await insertAsService(backend, 'budgets', { id: scenario, tour_id: owner.tourId, name: 'Default Budget', is_default: true });
  await insertAsService(backend, 'funding_sources', { id: source, budget_id: scenario, tour_id: owner.tourId, name: 'ZADE funding', type: 'grant', amount_agreed_gbp: 5000, amount_received_gbp: 1000, status: 'claimed', exclude_from_mgmt_comm: true });
  const line = async (description, total, split, order) => {
    const id = randomUUID();
    await insertAsService(backend, 'budget_items', { id, tour_id: owner.tourId, scenario_id: scenario, category: 'misc_expenses', description, total_cost: total, payer_allocations: split, order });
    return id;
  };
  const stage = await line('Stage hire', 1000, null, 0);
  const drums = await line('Drums', 1000, null, 1);
  const lights = await line('Lights', 1000, [{ payer: 'promoter', amount: 400, paid_upfront_by: 'band', reimbursement_paid: true }], 2);
  const van = await line('Van', 4000, [{ payer: 'funding', funding_source_id: source, amount: 4000 }], 3);
  const meals = await line('Crew meals', 720, [{ payer: 'funding', funding_source_id: source, amount: 720 }], 4);

  const { page } = await signedInBudgetPage(t, shared.site, shared.browser.context, owner.email);
  await moveWithinApp(page, `/tour-budget?id=${owner.tourId}`);
  await page.getByRole('heading', { name: `${owner.tourName} - Budget` }).waitFor();
  await page.getByRole('tab', { name: 'Other Expenses' }).click();
  const row = (name) => page.getByTestId('budget-line').filter({ hasText: name });
  const dialog = page.getByTestId('paid-by-dialog');
  const footer = dialog.getByTestId('paid-by-footer');
  const amountOf = (index) => dialog.getByTestId('paid-by-row').nth(index).getByLabel('Amount');
  const storedSplit = async (id, ready) => parts((await eventually(backend, `budget_items?id=eq.${id}&select=payer_allocations`, (rows) => rows.length === 1 && ready(parts(rows[0].payer_allocations))))[0].payer_allocations);

  // 1,000 split: funding 300 from the source, promoter 200, the band the remaining 500.
  await row('Stage hire').getByTestId('paid-by-button').click();
  await dialog.getByText('No split set — this line is entirely paid by the band.').waitFor();
  await dialog.getByRole('button', { name: 'Funding', exact: true }).click();
  assert.equal(await amountOf(0).inputValue(), '1000.00');
  assert.equal(await dialog.getByLabel('Funding source').inputValue(), source);
  await amountOf(0).fill('300');
  await dialog.getByRole('button', { name: 'Promoter', exact: true }).click();
  assert.equal(await amountOf(1).inputValue(), '700.00');
  await amountOf(1).fill('200');
  await footer.getByText('Under by £500.00').waitFor();
  await dialog.getByRole('button', { name: 'Allocate remainder (£500.00) to Band' }).click();
  await footer.getByText('Allocated: £1,000.00 / £1,000.00').waitFor();
  assert.equal(await footer.getByText(/by £/).count(), 0);
  await shootBoth(page, 'paid-by-dialog', { fullPage: false });
  await dialog.getByRole('button', { name: 'Save', exact: true }).click();
  await row('Stage hire').getByText('Band £500.00 · Funded £300.00 · Promoter £200.00').waitFor();
  assert.deepEqual(await storedSplit(stage, (p) => Array.isArray(p)), [
    { payer: 'funding', funding_source_id: source, amount: 300 },
    { payer: 'promoter', amount: 200 },
    { payer: 'band', amount: 500 },
  ]);

  // The band alone paying 600 of 1,000 is short and stored as such.
  await row('Drums').getByTestId('paid-by-button').click();
  await dialog.getByRole('button', { name: 'Band', exact: true }).click();
  await amountOf(0).fill('600');
  await footer.getByText('Under by £400.00').waitFor();
  await dialog.getByRole('button', { name: 'Save', exact: true }).click();
  assert.deepEqual(await storedSplit(drums, (p) => Array.isArray(p)), [{ payer: 'band', amount: 600 }]);

  // A settled reimbursement keeps its mark when only its amount changes.
  await row('Lights').getByTestId('paid-by-button').click();
  await amountOf(0).fill('450');
  await dialog.getByRole('button', { name: 'Save', exact: true }).click();
  assert.deepEqual(await storedSplit(lights, (p) => p[0]?.amount === 450), [{ payer: 'promoter', amount: 450, paid_upfront_by: 'band', reimbursement_paid: true }]);

  // The source carries 4,000 + 720 + 300 = 5,020 of its agreed 5,000.
  await page.getByRole('button', { name: 'Funding', exact: true }).click();
  const panel = page.getByTestId('funding-sources-panel');
  const card = panel.getByTestId('funding-source').filter({ hasText: 'ZADE funding' });
  await card.getByText('£5,020.00').waitFor();
  await card.getByText('Over-allocated').waitFor();
  await card.getByText('£4,000.00').waitFor();
  await shootBoth(page, 'funding-sources', { fullPage: false });

  // Removing it clears its parts from the three lines that name it, and nothing else.
  await card.getByRole('button', { name: 'Delete' }).click();
  const question = page.getByRole('alertdialog');
  await question.getByText('Remove funding source and its allocations?').waitFor();
  await question.getByText(/"ZADE funding" is attached to 3 lines \(Stage hire, Van, Crew meals\)/).waitFor();
  await question.getByRole('button', { name: 'Delete & clear' }).click();
  await page.getByText('Cleared allocations from 3 lines').waitFor();
  await panel.getByText('No funding sources yet. Add one to attach to cost lines via "Paid by".').waitFor();
  assert.deepEqual(await storedSplit(stage, (p) => p?.length === 2), [{ payer: 'promoter', amount: 200 }, { payer: 'band', amount: 500 }]);
  await eventually(backend, `budget_items?id=in.(${van},${meals})&payer_allocations=is.null&select=id`, (rows) => rows.length === 2);
  assert.deepEqual(await serviceRows(backend, `funding_sources?id=eq.${source}&select=id`), []);

  // A new source through the editor.
  await panel.getByRole('button', { name: 'Add' }).click();
  const editor = page.getByTestId('funding-source-form');
  await editor.getByLabel('Name', { exact: true }).fill('  Arts Council  ');
  await editor.getByLabel('Amount agreed (£)').fill('2500');
  await editor.getByRole('button', { name: 'Add source' }).click();
  await panel.getByTestId('funding-source').filter({ hasText: 'Arts Council' }).waitFor();
  const [added] = await eventually(backend, `funding_sources?budget_id=eq.${scenario}&select=name,amount_agreed_gbp,amount_received_gbp,exclude_from_mgmt_comm,status,type`);
  assert.deepEqual([added.name, Number(added.amount_agreed_gbp), Number(added.amount_received_gbp), added.exclude_from_mgmt_comm, added.status, added.type], ['Arts Council', 2500, 0, true, 'planned', 'grant']);
});

test('accommodation: a consolidated group dragged above a single night; only moved lines are written', { timeout: 180000 }, async (t) => {
  const backend = await readBackendEnv();
  const owner = await ownedTour(backend, 'nights');
  const group = randomUUID();
  const night = async (location, date, order, grouped) => {
    const id = randomUUID();
    await insertAsService(backend, 'accommodation_line_items', {
      id, tour_id: owner.tourId, scenario_id: null, date, location, hotel_name: `${location} Inn`, number_of_rooms: 1, rate_per_room: 80, total_cost: 80, order,
      ...(grouped ? { bulk_group_id: group, is_consolidated: true } : {}),
    });
    return id;
  };
  await night('Leeds', '2026-09-01', 0, false);
  await night('York', '2026-09-02', 1, true);
  await night('York', '2026-09-03', 2, true);
  const hull = await night('Hull', '2026-09-04', 3, false);
  const [before] = await serviceRows(backend, `accommodation_line_items?id=eq.${hull}&select=updated_at`);

  const { page } = await signedInBudgetPage(t, shared.site, shared.browser.context, owner.email);
  await moveWithinApp(page, `/tour-budget?id=${owner.tourId}`);
  await page.getByRole('heading', { name: `${owner.tourName} - Budget` }).waitFor();
  await page.getByRole('tab', { name: 'Accommodation & Transport' }).click();
  const handle = page.getByTestId('accommodation-group').getByLabel('Drag to reorder');
  await handle.focus();
  await page.keyboard.press('Space');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Space');
  const wanted = [['2026-09-02', 0], ['2026-09-03', 1], ['2026-09-01', 2], ['2026-09-04', 3]];
  const rows = await eventually(backend, `accommodation_line_items?tour_id=eq.${owner.tourId}&select=id,date,order,updated_at&order=order`, (found) => JSON.stringify(found.map((r) => [r.date, r.order])) === JSON.stringify(wanted));
  assert.equal(rows.find((r) => r.id === hull).updated_at, before.updated_at, 'the night that kept its place is not written');
  await shootBoth(page, 'accommodation-dragged');
});
