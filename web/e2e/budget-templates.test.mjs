// Budget templates in Chromium: the artist's template applied to an empty scenario adds its five items at
// cost 0; applied again it asks first and skips all five; a template is created in the manager; the pre-built
// templates are listed for applying and for copying, and a copy becomes one of the user's own.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { eventually, insertAsService, readBackendEnv } from './support/accounts.mjs';
import { moveWithinApp } from './support/browser.mjs';
import { ownedTour, signedInBudgetPage } from './support/budgetPages.mjs';
import { shootBoth } from './support/screens.mjs';
import { useSite } from './support/harness.mjs';

const shared = useSite();

const item = (description, cost_type = 'per_day', applies_to = 'both') => ({ description, unit_cost: 150, cost_type, applies_to });

test('templates: apply twice, then create one', { timeout: 240000 }, async (t) => {
  const backend = await readBackendEnv();
  const owner = await ownedTour(backend, 'templates');
  await insertAsService(backend, 'budget_templates', {
    id: randomUUID(),
    name: 'Club Run',
    description: 'Small rooms, one van',
    currency: 'GBP',
    includes_vat: true,
    is_system_template: false,
    artist_id: owner.artistId,
    template_data: {
      categories: [
        { key: 'salaries', label: 'Salaries', parent_tab: 'salaries', items: [item('Tour Manager', 'per_day', 'show_only'), item('Driver')] },
        { key: 'per_diems', label: 'Per Diems', parent_tab: 'salaries', items: [item('Band per diems', 'per_person_per_day')] },
        { key: 'production_expenses', label: 'Production Expenses', parent_tab: 'other', items: [item('Backline', 'fixed', 'tour'), item('Lighting', 'fixed', 'tour')] },
      ],
    },
  });

  const { page } = await signedInBudgetPage(t, shared.site, shared.browser.context, owner.email);
  await moveWithinApp(page, `/tour-budget?id=${owner.tourId}`);
  await page.getByRole('heading', { name: `${owner.tourName} - Budget` }).waitFor();
  const [scenario] = await eventually(backend, `budgets?tour_id=eq.${owner.tourId}&select=id`);

  const openApply = async () => {
    await page.getByRole('button', { name: 'Templates' }).click();
    await page.getByRole('menuitem', { name: 'Apply Template' }).click();
    return page.getByRole('dialog', { name: /Apply/ });
  };
  let dialog = await openApply();
  await dialog.getByText('Your Templates').waitFor();
  await dialog.getByText('5 items').waitFor();
  await dialog.getByText('2 salaries').waitFor();
  await shootBoth(page, 'budget-templates-apply');
  const ownClubRun = () => dialog.getByRole('button', { name: /Club Run/ }).filter({ hasText: '5 items' });
  await ownClubRun().click();
  await page.getByText('Added 5 budget items.').waitFor();
  const salaries = await eventually(backend, `salary_line_items?tour_id=eq.${owner.tourId}&select=crew_name,notes,total_cost,scenario_id&order=crew_name`, (rows) => rows.length === 2);
  assert.deepEqual(salaries.map((s) => [s.crew_name, s.notes, Number(s.total_cost), s.scenario_id]), [
    ['Driver', 'Applies to: both', 0, scenario.id],
    ['Tour Manager', 'Applies to: show only', 0, scenario.id],
  ]);
  const items = await eventually(backend, `budget_items?tour_id=eq.${owner.tourId}&select=category,description,notes,total_cost,vat_treatment&order=description`, (rows) => rows.length === 3);
  assert.deepEqual(items.map((i) => [i.category, i.description, i.notes, Number(i.total_cost), i.vat_treatment]), [
    ['production_expenses', 'Backline', 'Cost type: fixed', 0, 'no_vat'],
    ['per_diems', 'Band per diems', 'Cost type: per person per day', 0, 'no_vat'],
    ['production_expenses', 'Lighting', 'Cost type: fixed', 0, 'no_vat'],
  ]);

  // Again: asked first, everything skipped.
  await page.getByRole('tab', { name: 'Salaries' }).click();
  await page.getByText('Tour Manager', { exact: true }).first().waitFor();
  dialog = await openApply();
  await ownClubRun().click();
  await dialog.getByText('Your budget already has 5 line items. The template has 5 items.').waitFor();
  await shootBoth(page, 'budget-templates-confirm');
  await dialog.getByRole('button', { name: 'Apply Template' }).click();
  await page.getByText('Added 0 items. Skipped 5 duplicate(s).').waitFor();
  const after = await eventually(backend, `salary_line_items?tour_id=eq.${owner.tourId}&select=id`);
  assert.equal(after.length, 2);

  // A new template with one item.
  await page.getByRole('button', { name: 'Templates' }).click();
  await page.getByRole('menuitem', { name: 'Manage Templates' }).click();
  const manager = page.getByRole('dialog', { name: 'Budget Templates' });
  await manager.getByText('Your Templates (1)').waitFor();
  await manager.getByRole('button', { name: 'Create New Template' }).click();
  await manager.getByLabel('Template Name *').fill('Festival Weekend');
  await manager.getByRole('button', { name: 'Add item to Misc Expenses' }).click();
  await manager.getByLabel('Description').last().fill('Wristbands');
  await manager.getByLabel('Cost type').last().selectOption('per_person');
  await manager.getByText('Line Items (1 total)').waitFor();
  await shootBoth(page, 'budget-templates-manager');
  await manager.getByRole('button', { name: 'Save Template' }).click();
  await manager.getByText('Your Templates (2)').waitFor();
  const [saved] = await eventually(backend, `budget_templates?artist_id=eq.${owner.artistId}&name=eq.Festival%20Weekend&select=template_data,is_system_template,currency`);
  const misc = saved.template_data.categories.find((c) => c.key === 'misc_expenses');
  assert.deepEqual(misc.items, [{ description: 'Wristbands', unit_cost: 0, cost_type: 'per_person', applies_to: 'both' }]);
  assert.deepEqual([saved.is_system_template, saved.currency, saved.template_data.categories.length], [false, 'GBP', 8]);
});

const PRE_BUILT = ['Club Run', 'Festival Weekend', 'Theatre Run'];

test('templates: the pre-built ones are listed to apply and to copy', { timeout: 240000 }, async (t) => {
  const backend = await readBackendEnv();
  const owner = await ownedTour(backend, 'prebuilt');
  const { page } = await signedInBudgetPage(t, shared.site, shared.browser.context, owner.email);
  await moveWithinApp(page, `/tour-budget?id=${owner.tourId}`);
  await page.getByRole('heading', { name: `${owner.tourName} - Budget` }).waitFor();

  await page.getByRole('button', { name: 'Templates' }).click();
  await page.getByRole('menuitem', { name: 'Apply Template' }).click();
  const dialog = page.getByRole('dialog', { name: /Apply/ });
  await dialog.getByText('Pre-built Templates').waitFor();
  for (const name of PRE_BUILT) await dialog.getByRole('button', { name: new RegExp(name) }).waitFor();
  assert.equal(await dialog.getByText('Your Templates').count(), 0, 'a user without templates sees the pre-built ones only');
  await shootBoth(page, 'budget-templates-prebuilt');
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });

  await page.getByRole('button', { name: 'Templates' }).click();
  await page.getByRole('menuitem', { name: 'Manage Templates' }).click();
  const manager = page.getByRole('dialog', { name: 'Budget Templates' });
  await manager.getByText('Duplicate from Pre-built Templates').waitFor();
  await manager.getByText('Your Templates (0)').waitFor();
  const rows = manager.locator('div', { has: page.getByRole('button', { name: 'Duplicate', exact: true }) });
  for (const name of PRE_BUILT) await rows.filter({ hasText: name }).last().waitFor();
  await shootBoth(page, 'budget-templates-prebuilt-manager');
  await rows.filter({ hasText: 'Theatre Run' }).last().getByRole('button', { name: 'Duplicate', exact: true }).click();
  await manager.getByText('Your Templates (1)').waitFor();
  await manager.getByText('Theatre Run (Copy)').waitFor();

  const [copy] = await eventually(backend, `budget_templates?artist_id=eq.${owner.artistId}&select=name,is_system_template,template_data`);
  const [original] = await eventually(backend, 'budget_templates?is_system_template=eq.true&name=eq.Theatre%20Run&select=template_data');
  assert.deepEqual([copy.name, copy.is_system_template], ['Theatre Run (Copy)', false]);
  const items = (data) => data.categories.flatMap((c) => c.items.map((i) => `${c.key}:${i.description}`)).sort();
  assert.deepEqual(items(copy.template_data), items(original.template_data));
});
