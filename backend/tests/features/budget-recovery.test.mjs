// The administrators' budget tools: backupBudgetData answers every budget
// record of a tour with its counts, repairLegacyBudgetItems gives lines
// without a scenario the tour's default one; both refuse anyone who is not
// an administrator, whatever page they come from.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { backendUrl, publicKey, serviceClient, signedInUser, uid } from './support/backend.mjs';

async function insert(table, rows) {
  const { error } = await serviceClient().from(table).insert(rows);
  if (error) throw new Error(`${table}: ${error.message}`);
}
const setRole = async (user, role) => {
  const { error } = await serviceClient().from('profiles').update({ role }).eq('id', user.id);
  if (error) throw new Error(error.message);
};

/** A tour with a default and a second scenario and lines of each kind, some without a scenario. */
async function budgetTour({ withDefault = true } = {}) {
  const artistId = uid('artist');
  await insert('artists', { id: artistId, name: `Recovery Band ${artistId}` });
  const tourId = uid('tour');
  await insert('tours', { id: tourId, name: 'Recovery Run', artist_id: artistId });
  const defaultId = uid('scenario');
  const otherId = uid('scenario');
  await insert('budgets', [
    { id: defaultId, tour_id: tourId, name: 'Default Budget', is_default: withDefault },
    { id: otherId, tour_id: tourId, name: 'Acoustic', is_default: false },
  ]);
  const line = (extra) => ({ id: uid('line'), tour_id: tourId, ...extra });
  await insert('salary_line_items', [line({ scenario_id: null }), line({ scenario_id: '' }), line({ scenario_id: otherId })]);
  await insert('accommodation_line_items', [line({ scenario_id: null })]);
  await insert('budget_items', [line({ scenario_id: otherId })]);
  await insert('bus_expense_items', [line({ scenario_id: '' })]);
  await insert('budget_allocations', [line({})]);
  await insert('income', [line({ amount: 100 }), line({ amount: 200 })]);
  // Another tour's unassigned line stays as it is.
  const strangerTour = uid('tour');
  await insert('tours', { id: strangerTour, name: 'Other Run', artist_id: artistId });
  await insert('salary_line_items', { id: uid('line'), tour_id: strangerTour, scenario_id: null });
  return { tourId, defaultId, otherId, strangerTour };
}

test('only administrators and super administrators may back up or repair a budget', async () => {
  const [plain, developer, admin, superAdmin] = await Promise.all(['rec-user', 'rec-dev', 'rec-admin', 'rec-super'].map((tag) => signedInUser(tag)));
  await Promise.all([setRole(developer, 'developer'), setRole(admin, 'admin')]);
  await insert('user_roles', { id: uid('role'), email: superAdmin.email, role: 'super_admin' });
  const { tourId } = await budgetTour();

  const cases = [
    // [caller, status]
    [plain, 403],
    [developer, 403],
    [admin, 200],
    [superAdmin, 200],
  ];
  for (const name of ['backupBudgetData', 'repairLegacyBudgetItems']) {
    for (const [caller, status] of cases) {
      const { data, error } = await caller.client.functions.invoke(name, { body: { tour_id: tourId, target_scenario_id: null } });
      const label = `${caller.email} calls ${name}`;
      if (status === 200) assert.equal(error, null, label);
      else {
        assert.equal(error?.context?.status, status, label);
        assert.deepEqual(await error.context.json(), { error: 'Only administrators can back up or repair budget data' }, label);
        assert.equal(data, null, label);
      }
    }
  }
  const anonymous = await fetch(`${backendUrl}/functions/v1/backupBudgetData`, {
    method: 'POST', headers: { apikey: publicKey, 'Content-Type': 'application/json' }, body: JSON.stringify({ tour_id: tourId }),
  });
  assert.equal(anonymous.status, 401);
});

test('a backup holds the tour\'s budget records and counts them', async () => {
  const admin = await signedInUser('rec-backup');
  await setRole(admin, 'admin');
  const { tourId } = await budgetTour();

  const { data, error } = await admin.client.functions.invoke('backupBudgetData', { body: { tour_id: tourId } });
  assert.equal(error, null);
  assert.deepEqual(data.backup.counts, {
    scenarios: 2, salaries: 3, accommodations: 1, budgetLineItems: 1, busExpenses: 1, allocations: 1, incomes: 2, expenses: 0,
  });
  assert.equal(data.backup.tour_id, tourId);
  assert.equal(data.backup.salaries.length, 3);
  assert.ok(data.backup.salaries.every((row) => row.tour_id === tourId), 'only this tour\'s lines');
  assert.deepEqual(data.backup.incomes.map((row) => Number(row.amount)).sort(), [100, 200]);
  assert.match(data.backup.created_at, /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/);
  assert.equal(data.message, 'Backup created with 11 records.');

  for (const [body, status] of [[{}, 400], [{ tour_id: uid('missing') }, 404]]) {
    const refused = await admin.client.functions.invoke('backupBudgetData', { body });
    assert.equal(refused.error?.context?.status, status, JSON.stringify(body));
  }
});

test('the repair gives unassigned lines the default scenario and counts them', async () => {
  const admin = await signedInUser('rec-repair');
  await setRole(admin, 'admin');
  const { tourId, defaultId, otherId, strangerTour } = await budgetTour();
  const service = serviceClient();
  const { data: before } = await service.from('salary_line_items').select('id, updated_at').eq('tour_id', tourId).is('scenario_id', null);

  const { data, error } = await admin.client.functions.invoke('repairLegacyBudgetItems', { body: { tour_id: tourId, target_scenario_id: null } });
  assert.equal(error, null);
  assert.deepEqual(data, {
    repaired: 4,
    details: { salaries: 2, accommodations: 1, budgetLineItems: 0, busExpenses: 1 },
    message: 'Repaired 4 budget items.',
  });
  for (const table of ['salary_line_items', 'accommodation_line_items', 'budget_items', 'bus_expense_items']) {
    const { data: rows } = await service.from(table).select('scenario_id').eq('tour_id', tourId);
    assert.ok(rows.every((row) => row.scenario_id === defaultId || row.scenario_id === otherId), `${table} all assigned`);
  }
  const { data: after } = await service.from('salary_line_items').select('updated_at').eq('id', before[0].id).single();
  assert.ok(new Date(after.updated_at) > new Date(before[0].updated_at), 'a repaired line is marked as changed');
  const { data: stranger } = await service.from('salary_line_items').select('scenario_id').eq('tour_id', strangerTour);
  assert.deepEqual(stranger, [{ scenario_id: null }]);

  const again = await admin.client.functions.invoke('repairLegacyBudgetItems', { body: { tour_id: tourId, target_scenario_id: null } });
  assert.equal(again.data.repaired, 0);
});

test('without a default scenario the repair changes nothing and says so', async () => {
  const admin = await signedInUser('rec-nodefault');
  await setRole(admin, 'admin');
  const { tourId } = await budgetTour({ withDefault: false });
  const { data, error } = await admin.client.functions.invoke('repairLegacyBudgetItems', { body: { tour_id: tourId, target_scenario_id: null } });
  assert.equal(error, null);
  assert.equal(data.repaired, 0);
  assert.equal(data.message, 'No default scenario exists for this tour, so nothing was repaired.');
  const { data: rows } = await serviceClient().from('salary_line_items').select('scenario_id').eq('tour_id', tourId).is('scenario_id', null);
  assert.equal(rows.length, 1);
});
