// Entity fields come back exactly as the client wrote them, and rows tied to
// their owner through a show date, a merchandise item or an artist follow
// the owner's access.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { backendUrl, publicKey, signedInUser, uid, joinByInvitation } from './support/backend.mjs';

let alice;
let bob;
let artistId;
let tourId;
let showDateId;
let templateId;

before(async () => {
  [alice, bob] = await Promise.all([signedInUser('fields-alice'), signedInUser('fields-bob')]);
  artistId = uid('artist');
  tourId = uid('tour');
  showDateId = uid('date');
  assert.equal((await alice.client.from('artists').insert({ id: artistId, name: `Fields ${artistId}`, owner_email: alice.email })).error, null);
  assert.equal((await alice.client.from('tours').insert({ id: tourId, name: 'Fields tour', artist_id: artistId })).error, null);
  assert.equal((await alice.client.from('tour_dates').insert({ id: showDateId, tour_id: tourId, date: '2026-06-01' })).error, null);
  templateId = uid('tpl');
  assert.equal((await alice.client.from('task_templates').insert({ id: templateId, artist_id: artistId })).error, null);
});

test('values round-trip unchanged: calendar days, instants, amounts, lists and empty values', async () => {
  const cases = [
    ['tours', { start_date: '2026-06-01', end_date: '', expected_income_gbp: 12500.5, expected_tax_rate: 0.2, contingency_value: 0.1 + 0.2,
      starting_cash: 0, assigned_users: ['Crew@Example.test', 'b@example.test'], deleted_at: '2026-03-01T10:00:00.123Z', status: 'planning' }],
    ['tours', { start_date: null, expected_income_gbp: null, assigned_users: [], deleted_at: null, card_processor_fee_percentage: -1.75 }],
    ['expenses', { tour_id: null, amount: 19.99, exchange_rate_to_gbp: 1.1734, payer_allocations: [{ payer: 'artist', percent: 60 }, { payer: 'label', percent: 40 }] }],
    ['tourvane_schedule_items', { tour_id: null, tour_date_id: null, visibility_mode: 'selected_users', visible_user_ids: ['u1', 'u2'], date_offset: 'day_before' }],
    ['personal_events', { user_id: null, starts_at: '2026-07-04T23:00:00.000Z' }],
    ['task_template_items', { template_id: 'tpl', sort_order: 3, created_by: null }],
    ['task_template_items', { template_id: 'tpl', title: 'Send rider', notes: null, days_offset: -7, created_by: null }],
    ['task_templates', { artist_id: null, name: 'Show prep', is_active: true, applies_to_day_types: ['show_day', 'travel_day'] }],
    ['tasks', { tour_id: null, tour_date_id: null, artist_id: null, created_by: null, title: 'Book the van', notes: 'Nine seats\nTow bar',
      due_date: '2026-06-02', completed_at: '2026-06-01T09:30:00.250Z' }],
    ['tasks', { created_by: null, title: 'Call the venue', notes: null, due_date: null, completed_at: null }],
    ['tour_dates', { tour_id: null, date: '2026-06-03', name: 'Berlin, Astra', city: 'Berlin', country: 'DE', day_type: 'show_day', venue_type: 'club' }],
    ['artists', { name: 'Round-trip band', owner_email: 'x@example.test', is_deleted: false, deleted_at: null }],
    ['merch_cash_receipts', { tour_date_id: null, receipt_type: 'seller', issued_at: '2026-06-01T21:15:07.900Z' }],
  ];
  for (const [table, fields] of cases) {
    const row = { id: uid('row'), ...fields };
    if ('tour_id' in row) row.tour_id = tourId;
    if ('tour_date_id' in row) row.tour_date_id = showDateId;
    if ('user_id' in row) row.user_id = alice.id;
    if ('created_by' in row) row.created_by = alice.id;
    if ('template_id' in row) row.template_id = templateId;
    if (table === 'tours' || 'artist_id' in row) row.artist_id = artistId;
    if (table === 'artists') Object.assign(row, { name: `${row.name} ${row.id}`, owner_email: alice.email });
    const inserted = await alice.client.from(table).insert(row).select().single();
    assert.equal(inserted.error, null, `${table}: ${inserted.error?.message}`);
    const read = await alice.client.from(table).select(Object.keys(row).join(',')).eq('id', row.id).single();
    assert.equal(read.error, null, table);
    assert.deepEqual(read.data, row, table);
    assert.deepEqual(Object.fromEntries(Object.keys(row).map((k) => [k, inserted.data[k]])), row, `${table} (returned by the insert)`);
  }
});

test('amounts are JSON numbers in the body, not strings', async () => {
  const id = uid('exp');
  assert.equal((await alice.client.from('expenses').insert({ id, tour_id: tourId, amount: 10.5, exchange_rate_to_gbp: 1 })).error, null);
  const response = await fetch(`${backendUrl}/rest/v1/expenses?select=amount,exchange_rate_to_gbp&id=eq.${id}`, {
    headers: { apikey: publicKey, Authorization: `Bearer ${alice.session.access_token}` },
  });
  assert.equal((await response.text()).replace(/\s/g, ''), '[{"amount":10.5,"exchange_rate_to_gbp":1}]');
});

test('rows of a show date, a merchandise item or an artist follow the access of their owner', async () => {
  const itemId = uid('item');
  assert.equal((await alice.client.from('merch_items').insert({ id: itemId, artist_id: artistId })).error, null);
  const rows = [
    ['tourvane_notes', { tour_date_id: showDateId }],
    ['merch_sales', { tour_date_id: showDateId, item_id: itemId }],
    ['merch_prices', { item_id: itemId, currency: 'GBP' }],
    ['tasks', { artist_id: artistId, due_date: '2026-06-02' }],
  ].map(([table, fields]) => [table, { id: uid('row'), ...fields }]);

  // Bob, a stranger, can neither add such rows nor see Alice's.
  for (const [table, row] of rows) {
    const refused = await bob.client.from(table).insert(row);
    assert.equal(refused.error?.code, '42501', table);
  }
  for (const [table, row] of rows) assert.equal((await alice.client.from(table).insert(row)).error, null, table);
  for (const [table, row] of rows) assert.deepEqual((await bob.client.from(table).select('id').eq('id', row.id)).data, [], table);

  // Named in the tour's assigned users (in another letter case), Bob reads the tour and its show-date rows, but edits nothing.
  assert.equal((await alice.client.from('tours').update({ assigned_users: [bob.email.toUpperCase()] }).eq('id', tourId)).error, null);
  assert.equal((await bob.client.from('tours').select('id').eq('id', tourId)).data.length, 1);
  assert.equal((await bob.client.from('tourvane_notes').select('id').eq('id', rows[0][1].id)).data.length, 1);
  const edit = await bob.client.from('tourvane_notes').update({ visibility_mode: 'everyone' }).eq('id', rows[0][1].id).select();
  assert.deepEqual(edit.data, []);

  // As an artist member, Bob reads the artist's merchandise too, but a to-do stays its creator's.
  await joinByInvitation(alice, bob, 'artist_members', { id: uid('member'), artist_id: artistId, role: 'viewer' });
  for (const [table, row] of rows) assert.equal((await bob.client.from(table).select('id').eq('id', row.id)).data.length, table === 'tasks' ? 0 : 1, table);
});

test('only super administrators publish system budget templates', async () => {
  const own = { id: uid('tpl'), created_by: alice.id, is_system_template: false };
  assert.equal((await alice.client.from('budget_templates').insert(own)).error, null);
  const system = await alice.client.from('budget_templates').insert({ id: uid('tpl'), created_by: alice.id, is_system_template: true });
  assert.equal(system.error?.code, '42501');
  const promote = await alice.client.from('budget_templates').update({ is_system_template: true }).eq('id', own.id);
  assert.equal(promote.error?.code, '42501');
  assert.deepEqual((await bob.client.from('budget_templates').select('id').eq('id', own.id)).data, []);
});
