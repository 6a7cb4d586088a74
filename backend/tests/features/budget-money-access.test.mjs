// A tour's money rows (budget lines and what sits beside them, scenarios,
// versions, income, funding and allocations) are read by the tour's viewers
// and written by its editors, and only by callers holding a money module;
// a client-written creator never admits a row that names a tour.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { serviceClient, signedInUser, uid } from './support/backend.mjs';

let service;
let owner;
let moduleViewer;
let plainViewer;
let plainEditor;
let stranger;
let tourId;
let scenarioId;

async function must(promise, what) {
  const { data, error } = await promise;
  if (error) throw new Error(`${what}: ${error.message}`);
  return data;
}

before(async () => {
  service = serviceClient();
  [owner, moduleViewer, plainViewer, plainEditor, stranger] = await Promise.all(
    ['money-owner', 'money-module-viewer', 'money-viewer', 'money-editor', 'money-stranger'].map((tag) => signedInUser(tag)));
  const artistId = uid('artist');
  tourId = uid('tour');
  scenarioId = uid('scenario');
  await must(service.from('artists').insert({ id: artistId, name: `Money ${randomUUID()}`, owner_email: owner.email }), 'artist');
  await must(service.from('tours').insert({ id: tourId, name: 'Money tour', artist_id: artistId }), 'tour');
  const moduleMember = uid('member');
  await must(service.from('artist_members').insert([
    { id: moduleMember, artist_id: artistId, user_id: moduleViewer.id, role: 'viewer' },
    { id: uid('member'), artist_id: artistId, user_id: plainViewer.id, role: 'viewer' },
    { id: uid('member'), artist_id: artistId, user_id: plainEditor.id, role: 'editor' },
  ]), 'members');
  await must(service.from('user_module_access').insert({ id: uid('uma'), artist_member_id: moduleMember, module: 'budgeting' }), 'module');
  await must(service.from('budgets').insert({ id: scenarioId, tour_id: tourId, name: 'Default Budget', is_default: true }), 'scenario');
});

const MONEY_ROWS = [
  ['salary_line_items', { crew_name: 'Sam', total_cost: 900 }],
  ['accommodation_line_items', { hotel_name: 'Hotel', total_cost: 240 }],
  ['bus_expense_items', { expense_type: 'mileage', total_cost: 68.19 }],
  ['budget_items', { category: 'misc_expenses', description: 'Gaffer tape', total_cost: 12 }],
  ['budget_notes', { line_item_type: 'salary', note: 'Check rate' }],
  ['manual_actuals', { line_type: 'salary', amount: 80 }],
  ['actual_adjustments', { line_type: 'salary', amount: -50 }],
  ['custom_budget_categories', { key: 'merch_stand', label: 'Merch Stand' }],
  ['income', { description: 'Show', guaranteed_net_gbp: 6757.5 }],
  ['budget_allocations', { budget_line_type: 'salary', allocated_amount: 200 }],
  ['expenses', { category: 'misc_expenses', description: 'Taxi', amount: 20, currency: 'GBP', payment_method: 'cash' }],
];

test('every money row of the tour: the module holder reads it, nobody without a money module does', async () => {
  for (const [table, fields] of MONEY_ROWS) {
    const id = uid('row');
    await must(service.from(table).insert({ id, tour_id: tourId, ...fields }), table);
    const seen = async (who) => (await who.client.from(table).select('id').eq('id', id)).data?.length ?? 0;
    assert.equal(await seen(owner), 1, `${table}: the artist's owner reads it`);
    assert.equal(await seen(moduleViewer), 1, `${table}: a viewer with the budgeting module reads it`);
    assert.equal(await seen(plainViewer), 0, `${table}: a viewer without a money module reads nothing`);
    assert.equal(await seen(plainEditor), 0, `${table}: an editor without a money module reads nothing`);
    assert.equal(await seen(stranger), 0, `${table}: an unrelated user reads nothing`);
  }
});

test('writing: only editors with a money module; naming oneself as creator admits nothing', async () => {
  for (const [table, fields] of MONEY_ROWS) {
    for (const who of [stranger, plainEditor, moduleViewer]) {
      const inserted = await who.client.from(table).insert({ id: uid('row'), tour_id: tourId, created_by: who.id, ...fields });
      // Commenters write notes; a plain viewer does not even comment.
      assert.ok(inserted.error, `${table}: refused`);
    }
    const byOwner = await owner.client.from(table).insert({ id: uid('row'), tour_id: tourId, ...fields });
    assert.equal(byOwner.error, null, `${table}: the owner writes it (${byOwner.error?.message})`);
  }
});

test('a funding source belongs to the tour of its scenario, whatever its own tour says', async () => {
  const id = uid('funding');
  await must(service.from('funding_sources').insert({ id, budget_id: scenarioId, name: 'Arts grant', amount_agreed_gbp: 300 }), 'source');
  assert.equal((await moduleViewer.client.from('funding_sources').select('id').eq('id', id)).data.length, 1);
  assert.equal((await stranger.client.from('funding_sources').select('id').eq('id', id)).data.length, 0);
  // A stranger's own tour in tour_id does not open someone else's scenario.
  const strangerTour = uid('tour');
  await must(stranger.client.from('tours').insert({ id: strangerTour, name: 'Own tour', created_by: stranger.id }), 'own tour');
  const sneaky = await stranger.client.from('funding_sources')
    .insert({ id: uid('funding'), budget_id: scenarioId, tour_id: strangerTour, name: 'Mine', created_by: stranger.id });
  assert.ok(sneaky.error, 'refused');
  const own = await owner.client.from('funding_sources').insert({ id: uid('funding'), budget_id: scenarioId, name: 'Promoter' });
  assert.equal(own.error, null, own.error?.message);
});

test('an adjustment note is at most 100 characters', async () => {
  const base = { tour_id: tourId, line_type: 'salary', line_item_id: 'line-1', amount: 5 };
  assert.equal((await owner.client.from('actual_adjustments').insert({ id: uid('adj'), ...base, note: 'x'.repeat(100) })).error, null);
  assert.ok((await owner.client.from('actual_adjustments').insert({ id: uid('adj'), ...base, note: 'x'.repeat(101) })).error);
});

test('a module grant given later opens the money at once, and taken away closes it', async () => {
  const later = await signedInUser('money-later');
  const member = uid('member');
  const tour = await must(service.from('tours').select('artist_id').eq('id', tourId).single(), 'tour');
  await must(service.from('artist_members').insert({ id: member, artist_id: tour.artist_id, user_id: later.id, role: 'viewer' }), 'member');
  const lineId = uid('line');
  await must(service.from('salary_line_items').insert({ id: lineId, tour_id: tourId, crew_name: 'Jo' }), 'line');
  const seen = async () => (await later.client.from('salary_line_items').select('id').eq('id', lineId)).data.length;
  assert.equal(await seen(), 0);
  const grant = uid('uma');
  await must(service.from('user_module_access').insert({ id: grant, artist_member_id: member, module: 'on_the_road' }), 'grant');
  assert.equal(await seen(), 1);
  await must(service.from('user_module_access').delete().eq('id', grant), 'revoke');
  assert.equal(await seen(), 0);
});
