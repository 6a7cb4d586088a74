// Filter operators beyond comparisons, JSON paths, and the select syntax this
// server refuses: every request is answered in full or refused, never cut.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useFixtureServer } from './support/fixtureServer.mjs';

const fixture = useFixtureServer(before, after);

const ids = (data) => data.map((r) => r.id);

test('containment, overlap, range and full-text operators filter as PostgreSQL does', async () => {
  const devices = () => fixture.db.from('devices').select('id').order('id');
  const cases = [
    ['array contains', (q) => q.contains('tags', ['mixer']), [1, 3]],
    ['array contained by', (q) => q.containedBy('tags', ['mixer', 'stage', 'spare']), [1, 3, 4]],
    ['array overlaps', (q) => q.overlaps('tags', ['light', 'stage']), [1, 2]],
    ['jsonb contains', (q) => q.contains('specs', { brand: 'Allen' }), [3]],
    ['range contains a range', (q) => q.contains('service_window', '[6,7)'), [3]],
    ['range overlaps', (q) => q.overlaps('service_window', '[4,6)'), [1, 3]],
    ['strictly left of', (q) => q.rangeLt('service_window', '[8,9)'), [1, 3]],
    ['strictly right of', (q) => q.rangeGt('service_window', '[1,6)'), [2]],
    ['does not extend right of', (q) => q.rangeLte('service_window', '[1,6)'), [1]],
    ['does not extend left of', (q) => q.rangeGte('service_window', '[6,7)'), [2]],
    ['adjacent', (q) => q.rangeAdjacent('service_window', '[8,10)'), [2, 3]],
    ['full text on a tsvector', (q) => q.textSearch('notes_search', 'desk & repair'), [3]],
    ['full text on text with a configuration', (q) => q.textSearch('notes', 'desks', { config: 'english' }), [1, 3]],
    ['plain full text', (q) => q.textSearch('notes', 'spare light', { type: 'plain', config: 'english' }), [2]],
    ['phrase full text', (q) => q.textSearch('notes', 'mixing desks', { type: 'phrase', config: 'english' }), [1]],
    ['web search full text', (q) => q.textSearch('notes', 'desk -repair', { type: 'websearch', config: 'english' }), [1]],
    ['regular expression', (q) => q.filter('status', 'match', '^O.*E$'), [1, 2, 4]],
    ['is distinct from', (q) => q.filter('status', 'isdistinct', 'OFFLINE'), [1, 3]],
    ['negated containment', (q) => q.not('tags', 'cs', '{mixer}'), [2, 4]],
  ];
  for (const [label, apply, expected] of cases) {
    const { data, error } = await apply(devices());
    assert.equal(error, null, `${label}: ${error?.message}`);
    assert.deepEqual(ids(data), expected, label);
  }
});

test('JSON paths select, filter and order inside json columns', async () => {
  const { data, error } = await fixture.db.from('devices')
    .select('id, brand:specs->>brand, inputs:specs->size->inputs, specs->size')
    .gt('specs->size->>inputs', '10').order('specs->size->inputs', { ascending: false });
  assert.equal(error, null);
  assert.deepEqual(data, [
    { id: 1, brand: 'Yamaha', inputs: 32, size: { inputs: 32 } },
    { id: 3, brand: 'Allen', inputs: 16, size: { inputs: 16 } },
  ]);
  const byText = await fixture.db.from('devices').select('id').eq('specs->>brand', 'Martin');
  assert.deepEqual(ids(byText.data), [2]);
  const notJson = await fixture.db.from('devices').select('status->>x');
  assert.equal(notJson.status, 400);
  assert.equal(notJson.error.code, '42883');
});

test('unsupported select syntax is refused with a code, a message naming it and a hint', async () => {
  const cases = [
    ['count aggregate', 'count()', 'PGRST123', /aggregate functions/],
    ['sum aggregate', 'id.sum()', 'PGRST123', /aggregate functions/],
    ['aggregate in an embedding', 'name, devices(id.max())', 'PGRST123', /aggregate functions/],
  ];
  for (const [label, select, code, message] of cases) {
    const { data, error, status } = await fixture.db.from(label === 'aggregate in an embedding' ? 'people' : 'devices').select(select);
    assert.equal(status, 400, label);
    assert.equal(data, null, label);
    assert.equal(error.code, code, label);
    assert.match(error.message, message, label);
    assert.ok(error.hint, label);
  }
  const modifier = await fixture.db.from('devices').select('id').filter('status', 'neq(any)', '{a,b}');
  assert.equal(modifier.status, 400);
  assert.equal(modifier.error.code, 'PGRST100');
  assert.ok(modifier.error.hint);
});
