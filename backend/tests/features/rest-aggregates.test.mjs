// Aggregates in select lists (count(), sum(), avg(), min(), max()) on a
// server instance with db_aggregates_enabled: grouped by the other selected
// items, cast before or after, inside embeddings, under row-level rules.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useFixtureServer, fixtureSchema } from './support/fixtureServer.mjs';

const fixture = useFixtureServer(before, after, { TOURVANE_DB_AGGREGATES_ENABLED: 'true' });

async function get(query) {
  const response = await fetch(`${fixture.server.url}/rest/v1/${query}`, {
    headers: { ...fixture.server.headers, 'accept-profile': fixtureSchema },
  });
  return { status: response.status, body: await response.json(), range: response.headers.get('content-range') };
}

test('aggregates over every row, and grouped by the other selected columns', async () => {
  const cases = [
    ['all rows', 'amount.sum(), amount.avg(), count()', undefined, [{ sum: 143.5, avg: 28.7, count: 5 }]],
    ['grouped with aliases', 'region, total:amount.sum(), count(), amount.max(), amount.min()', 'region', [
      { region: 'north', total: 38.5, count: 3, max: 20.5, min: 7.75 },
      { region: 'south', total: 105, count: 2, max: 100, min: 5 },
    ]],
    ['casts of the column and of the result', 'amount::text.min(), amount.sum()::text, amount.avg()::int', undefined,
      [{ min: '10.25', sum: '143.50', avg: 29 }]],
    ['timestamps in the client form', 'first:sold_at.min(), last:sold_at.max(), person_id.count()', undefined,
      [{ first: '2026-01-01T10:00:00.000Z', last: '2026-03-02T10:00:00.000Z', count: 5 }]],
    ['a hostile alias stays a name', '"Total; DROP TABLE sales":amount.sum()', undefined,
      [{ 'Total; DROP TABLE sales': 143.5 }]],
  ];
  for (const [label, select, order, expected] of cases) {
    let query = fixture.db.from('sales').select(select);
    if (order) query = query.order(order);
    const { data, error } = await query;
    assert.equal(error, null, label);
    assert.deepEqual(data, expected, label);
  }
  const plain = await get('sales?select=person_id,count()&region=eq.north&order=person_id');
  assert.equal(plain.status, 200);
  assert.deepEqual(plain.body, [{ person_id: 1, count: 2 }, { person_id: 2, count: 1 }]);
});

test('the exact count of a grouped read counts the groups', async () => {
  const { data, count, error } = await fixture.db.from('sales').select('region, count()', { count: 'exact' })
    .order('region').limit(1);
  assert.equal(error, null);
  assert.deepEqual(data, [{ region: 'north', count: 3 }]);
  assert.equal(count, 2);
});

test('aggregates inside an embedding group that embedding\'s rows', async () => {
  const { data, error } = await fixture.db.from('people').select('name, sales(count(), amount.sum())').order('id');
  assert.equal(error, null);
  assert.deepEqual(data, [
    { name: 'Ada', sales: [{ count: 2, sum: 30.75 }] },
    { name: 'Brian', sales: [{ count: 2, sum: 12.75 }] },
    { name: 'Chloe', sales: [{ count: 1, sum: 100 }] },
  ]);
  const grouped = await get('people?select=name,sales(region,count())&sales.order=region&id=eq.2');
  assert.deepEqual(grouped.body, [{ name: 'Brian', sales: [{ region: 'north', count: 1 }, { region: 'south', count: 1 }] }]);
});

test('an embedding or a spread beside an aggregate groups the rows by it', async () => {
  const spread = await fixture.db.from('sales').select('amount.sum(), ...people(name)');
  assert.equal(spread.error, null);
  assert.deepEqual(spread.data.sort((a, b) => a.name.localeCompare(b.name)), [
    { sum: 30.75, name: 'Ada' }, { sum: 12.75, name: 'Brian' }, { sum: 100, name: 'Chloe' },
  ]);
  const embedded = await get('sales?select=count(),people(name)&region=eq.south');
  assert.deepEqual(embedded.body.sort((a, b) => a.people.name.localeCompare(b.people.name)), [
    { count: 1, people: { name: 'Brian' } }, { count: 1, people: { name: 'Chloe' } },
  ]);
});

test('aggregates count and sum only the rows the row-level rules let the role read', async () => {
  const { data, error } = await fixture.server.anonymous().from('sales').select('count(), amount.sum()');
  assert.equal(error, null);
  assert.deepEqual(data, [{ count: 3, sum: 38.5 }]);
  const embedded = await fixture.server.anonymous().from('people').select('name, sales(count())').eq('id', 3).single();
  assert.deepEqual(embedded.data, { name: 'Chloe', sales: [{ count: 0 }] });
});

test('malformed aggregates are refused with PGRST100', async () => {
  for (const select of ['amount.sum()::money', 'amount.sum(x)', 'amount.sum()x', '...count()']) {
    const { error, status } = await fixture.db.from('sales').select(select);
    assert.equal(status, 400, select);
    assert.equal(error.code, 'PGRST100', select);
  }
});
