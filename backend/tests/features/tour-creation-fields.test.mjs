// The records a new tour is created with keep every field as written: the
// default scenario, a show date's income with its deal and guaranteed and
// potential split, the crew's salary line, cost lines and the tour's days.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { signedInUser, uid } from './support/backend.mjs';

let owner;
let tourId;

before(async () => {
  owner = await signedInUser('tour-fields');
  const artistId = uid('artist');
  tourId = uid('tour');
  assert.equal((await owner.client.from('artists').insert({ id: artistId, name: `Tour fields ${artistId}`, owner_email: owner.email })).error, null);
  assert.equal((await owner.client.from('tours').insert({ id: tourId, name: 'Fields tour', artist_id: artistId, start_date: '2026-06-01' })).error, null);
});

const cases = [
  ['budgets', { name: 'Default Budget', is_default: true }],
  ['budgets', { name: 'Acoustic set', is_default: false }],
  ['income', {
    scenario_id: null, description: 'Astra - Berlin', date: '2026-06-01', location: 'Berlin', country: 'DE', currency: 'EUR',
    amount: 10000, exchange_rate_to_gbp: 0.85, exchange_rate_is_custom: false, income_status: 'guaranteed', amount_gbp: 8500,
    withholding_tax_rate: 15, withholding_tax_amount_gbp: 1275, agent_commission_rate: 10, agent_commission_amount_gbp: 892.5,
    buyout_amount: 500, buyout_amount_gbp: 425, buyout_commissioned: true, net_income_gbp: 6757.5, deal_notes: 'Catering buyout',
    guaranteed_amount: 10000, potential_amount: 2000, guaranteed_amount_gbp: 8500, potential_amount_gbp: 1700,
    guaranteed_net_gbp: 6757.5, potential_net_gbp: 1275,
  }],
  ['income', { description: '', deal_notes: '', withholding_tax_rate: 20.42, exchange_rate_to_gbp: 0.0061234, buyout_commissioned: null }],
  ['salary_line_items', { scenario_id: 'scenario-1', crew_name: 'Sam Rivers', role: 'FOH engineer', show_day_rate: 500, travel_day_rate: 200,
    number_of_show_days: 3, number_of_travel_days: 3, total_cost: 2100, notes: 'Flies home after show 2' }],
  ['budget_items', { scenario_id: 'scenario-1', category: 'per_diems', description: 'Per Diems - Sam Rivers', quantity: 6, unit_cost: 50,
    total_cost: 300, notes: null }],
  ['budget_items', { category: 'airfares_ground_transport', description: 'Airfare - Sam Rivers', quantity: 1, unit_cost: 0, total_cost: 0 }],
  ['tour_dates', { date: '2026-06-02', name: 'TBC', city: 'TBC', country: 'GB', day_type: 'travel_day', order: 1,
    address: '1 Main St', latitude: 52.52, longitude: -13.405, venue_name: 'Astra', venue_city: 'Berlin' }],
];

test('fields of a new tour\'s records round-trip unchanged', async () => {
  for (const [table, fields] of cases) {
    const row = { id: uid('row'), tour_id: tourId, ...fields };
    const inserted = await owner.client.from(table).insert(row).select().single();
    assert.equal(inserted.error, null, `${table}: ${inserted.error?.message}`);
    const read = await owner.client.from(table).select(Object.keys(row).map((k) => (k === 'order' ? '"order"' : k)).join(',')).eq('id', row.id).single();
    assert.equal(read.error, null, `${table}: ${read.error?.message}`);
    assert.deepEqual(read.data, row, table);
  }
});
