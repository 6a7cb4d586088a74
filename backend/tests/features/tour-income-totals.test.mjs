// calculateTourIncome: a scenario's income totals, summed exactly, for the
// tour's budget viewers only; and a tour's expenses, which are money rows.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { anonClient, serviceClient, signedInUser, uid } from './support/backend.mjs';

let service;
let owner;
let moduleViewer;
let plainEditor;
let stranger;
let tourId;
let defaultId;
let acousticId;

async function must(promise, what) {
  const { data, error } = await promise;
  if (error) throw new Error(`${what}: ${error.message}`);
  return data;
}

const entry = (fields) => ({ id: uid('income'), tour_id: tourId, ...fields });

before(async () => {
  service = serviceClient();
  [owner, moduleViewer, plainEditor, stranger] = await Promise.all(
    ['income-owner', 'income-module-viewer', 'income-editor', 'income-stranger'].map((tag) => signedInUser(tag)));
  const artistId = uid('artist');
  tourId = uid('tour');
  defaultId = uid('scenario');
  acousticId = uid('scenario');
  await must(service.from('artists').insert({ id: artistId, name: `Income ${randomUUID()}`, owner_email: owner.email }), 'artist');
  await must(service.from('tours').insert({ id: tourId, name: 'Income tour', artist_id: artistId }), 'tour');
  const moduleMember = uid('member');
  await must(service.from('artist_members').insert([
    { id: moduleMember, artist_id: artistId, user_id: moduleViewer.id, role: 'viewer' },
    { id: uid('member'), artist_id: artistId, user_id: plainEditor.id, role: 'editor' },
  ]), 'members');
  await must(service.from('user_module_access').insert({ id: uid('uma'), artist_member_id: moduleMember, module: 'budgeting' }), 'module');
  await must(service.from('budgets').insert([
    { id: defaultId, tour_id: tourId, name: 'Default Budget', is_default: true },
    { id: acousticId, tour_id: tourId, name: 'Acoustic', is_default: false },
  ]), 'scenarios');
  await must(service.from('income').insert([
    entry({ scenario_id: null, amount_gbp: 8500, net_income_gbp: 0.1, actual_received_gbp: 1050.86 }),
    entry({ scenario_id: '', amount_gbp: 0.1, net_income_gbp: 0.2, actual_received_gbp: null }),
    entry({ scenario_id: defaultId, amount_gbp: 1000.005, net_income_gbp: 6757.5, actual_received_gbp: 5000 }),
    entry({ scenario_id: acousticId, amount_gbp: 2000, net_income_gbp: 1600, actual_received_gbp: 0 }),
  ]), 'income');
});

const invoke = (who, body) => who.client.functions.invoke('calculateTourIncome', { body });

test('sums the entries of a scenario by the scenario rule, exactly', async () => {
  const cases = [
    ['the default scenario: its own and those without scenario', () => defaultId, 9500.105, 6757.8, 6050.86, 3, true],
    ['another scenario: its own only', () => acousticId, 2000, 1600, 0, 1, false],
    ['no scenario: those without scenario', () => null, 8500.1, 0.3, 1050.86, 2, false],
  ];
  for (const [label, scenario, gross, net, actual, count, isDefault] of cases) {
    const { data, error } = await invoke(moduleViewer, { tourId, scenarioId: scenario() });
    assert.equal(error, null, `${label}: ${error?.message}`);
    assert.deepEqual(data, {
      totalGrossIncome: gross, totalNetIncome: net, totalActualReceived: actual,
      debug: { tourId, scenarioId: scenario(), isDefaultScenario: isDefault, incomeCount: count },
    }, label);
  }
});

test('answers only the tour\'s budget viewers', async () => {
  const cases = [
    ['an unrelated user', () => stranger.client, 403],
    ['an editor of the artist without a money module', () => plainEditor.client, 403],
    ['a caller who is not signed in', () => anonClient(), 401],
  ];
  for (const [label, client, status] of cases) {
    const { data, error } = await client().functions.invoke('calculateTourIncome', { body: { tourId, scenarioId: defaultId } });
    assert.equal(data, null, label);
    assert.equal(error?.context?.status, status, label);
  }
  assert.equal((await invoke(owner, { tourId, scenarioId: defaultId })).error, null, 'the artist\'s owner');
});

test('refuses a scenario of another tour and a missing tour id', async () => {
  const otherTour = uid('tour');
  const otherScenario = uid('scenario');
  await must(service.from('tours').insert({ id: otherTour, name: 'Other', created_by: owner.id }), 'other tour');
  await must(service.from('budgets').insert({ id: otherScenario, tour_id: otherTour, name: 'Default Budget', is_default: true }), 'other scenario');
  const cases = [
    ['a scenario of another tour', { tourId, scenarioId: otherScenario }, 404],
    ['no tour id', { scenarioId: defaultId }, 400],
    ['a scenario id that is not text', { tourId, scenarioId: 5 }, 400],
  ];
  for (const [label, body, status] of cases) {
    const { error } = await invoke(owner, body);
    assert.equal(error?.context?.status, status, label);
  }
});

test('a tour\'s expenses: module holders read them, editors with the module write them, nobody else', async () => {
  const id = uid('expense');
  const fields = {
    tour_id: tourId, category: 'misc_expenses', description: 'Taxi', vendor: 'Cabs Ltd', amount: 101.5, currency: 'GBP',
    original_amount: 120, original_currency: 'EUR', exchange_rate_to_gbp: 0.85, amount_net: 100, vat_amount: 20,
    location: 'Berlin', expense_date: '2025-06-08', date: '2025-06-08', payment_method: 'other',
    custom_payment_method: 'Voucher', receipt_url: null, notes: 'Airport', payer_allocations: null,
  };
  await must(service.from('expenses').insert({ id, ...fields }), 'expense');
  const seen = async (who) => (await who.client.from('expenses').select('*').eq('id', id)).data ?? [];
  const [row] = await seen(moduleViewer);
  assert.equal(row.amount, 101.5);
  assert.equal(row.custom_payment_method, 'Voucher');
  assert.equal((await seen(stranger)).length, 0, 'an unrelated user reads nothing');
  assert.equal((await seen(plainEditor)).length, 0, 'an editor without a money module reads nothing');
  for (const who of [stranger, plainEditor, moduleViewer]) {
    const inserted = await who.client.from('expenses').insert({ id: uid('expense'), created_by: who.id, ...fields });
    assert.ok(inserted.error, 'refused, even naming itself as creator');
  }
  const updated = await stranger.client.from('expenses').update({ amount: 1 }).eq('id', id).select();
  assert.deepEqual(updated.data ?? [], []);
  const byOwner = await owner.client.from('expenses').insert({ id: uid('expense'), ...fields });
  assert.equal(byOwner.error, null, byOwner.error?.message);
});
