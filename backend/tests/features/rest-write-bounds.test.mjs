// An update or delete changes only the rows its request names: limit, offset
// and a Range header apply to the ordered rows the filters keep, and a write
// asking for a single object writes nothing unless exactly one row is touched.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useFixtureServer } from './support/fixtureServer.mjs';
import { scratchGroup, scratchRows } from './support/scratch.mjs';

const fixture = useFixtureServer(before, after);

const group = () => scratchGroup(fixture.db);
const rowsOf = (grp) => scratchRows(fixture.db, grp);
const untouched = ['0:old', '1:old', '2:old'];

// An update or delete names the group's rows; an insert's rows carry the group (it takes no filter).
const write = (method, grp, query, headers = {}, body = undefined) =>
  fetch(`${fixture.server.url}/rest/v1/scratch?${method === 'POST' ? query.slice(1) : `grp=eq.${grp}${query}`}`, {
    method,
    headers: { ...fixture.server.headers, 'content-profile': 'rest_fixtures', 'content-type': 'application/json', ...headers },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
const relabel = { label: 'new' };
const representation = { prefer: 'return=representation' };

test('limit, offset and Range on updates and deletes apply after the order, to the rows the filters keep', async () => {
  const cases = [
    ['delete, order and limit', (g) => write('DELETE', g, '&order=id&limit=1&select=id', representation), 200, ['0'], ['1:old', '2:old']],
    ['delete, descending order with an offset', (g) => write('DELETE', g, '&order=id.desc&limit=2&offset=1'), 204, null, ['2:old']],
    ['update with an offset past every row', (g) => write('PATCH', g, '&order=id&offset=5&limit=1', representation, relabel), 200, [], untouched],
    ['update, descending order and limit', (g) => write('PATCH', g, '&order=id.desc&limit=2&select=id', representation, relabel), 200, ['2', '1'], ['0:old', '1:new', '2:new']],
    ['delete with a Range header', (g) => write('DELETE', g, '&order=id', { range: '1-1' }), 204, null, ['0:old', '2:old']],
    ['update with an open Range header', (g) => write('PATCH', g, '&order=id', { range: '1-' }, relabel), 204, null, ['0:old', '1:new', '2:new']],
  ];
  for (const [label, run, status, answered, after] of cases) {
    const grp = await group();
    const response = await run(grp);
    assert.equal(response.status, status, label);
    if (answered) assert.deepEqual((await response.json()).map((r) => (r.id ?? '').slice(-1)), answered, label);
    assert.deepEqual(await rowsOf(grp), after, label);
  }

  const grp = await group();
  const viaClient = await fixture.db.from('scratch').delete().eq('grp', grp).order('id', { ascending: false }).limit(1).select('id');
  assert.equal(viaClient.error, null);
  assert.deepEqual(viaClient.data, [{ id: `${grp}-2` }]);
  assert.deepEqual(await rowsOf(grp), ['0:old', '1:old']);
});

test('a limit, offset or Range on an insert is refused and inserts nothing', async () => {
  for (const [query, headers] of [['&limit=1', {}], ['&offset=1', {}], ['&order=id&limit=1', {}], ['', { range: '0-0' }]]) {
    const grp = await group();
    const response = await write('POST', grp, query, headers, [{ id: `${grp}-3`, grp }, { id: `${grp}-4`, grp }]);
    assert.equal(response.status, 400, query);
    assert.equal((await response.json()).code, 'PGRST100', query);
    assert.deepEqual(await rowsOf(grp), untouched, query);
  }
});

test('limit, offset or Range on an update or delete without an order is refused and writes nothing', async () => {
  const cases = [
    ['delete with a limit', (g) => write('DELETE', g, '&limit=1')],
    ['update with an offset', (g) => write('PATCH', g, '&offset=1', {}, relabel)],
    ['delete with a Range header', (g) => write('DELETE', g, '', { range: '0-0' })],
    ['update with a limit, asking for the rows', (g) => write('PATCH', g, '&limit=1', representation, relabel)],
    ['the client\'s delete with a limit', (g) => fixture.db.from('scratch').delete().eq('grp', g).limit(1)
      .then(({ status, error }) => ({ status, json: async () => error }))],
  ];
  for (const [label, run] of cases) {
    const grp = await group();
    const response = await run(grp);
    assert.equal(response.status, 400, label);
    const body = await response.json();
    assert.equal(body.code, 'PGRST109', label);
    assert.match(body.message, /order/, label);
    assert.deepEqual(await rowsOf(grp), untouched, label);
  }
});

test('a write asking for a single object touches exactly one row or writes nothing', async () => {
  const single = { accept: 'application/vnd.pgrst.object+json' };
  const cases = [
    ['update of three rows, minimal', (g) => write('PATCH', g, '', single, relabel), 406, 3],
    ['update of three rows with the rows', (g) => write('PATCH', g, '', { ...single, ...representation }, relabel), 406, 3],
    ['update of three rows, headers only', (g) => write('PATCH', g, '', { ...single, prefer: 'return=headers-only' }, relabel), 406, 3],
    ['delete of three rows', (g) => write('DELETE', g, '', single), 406, 3],
    ['update of no row', (g) => write('PATCH', g, '&id=eq.none', single, relabel), 406, 0],
    ['insert of two rows', (g) => write('POST', g, '', single, [{ id: `${g}-7`, grp: g }, { id: `${g}-8`, grp: g }]), 406, 2],
    ['update of one row, minimal', (g) => write('PATCH', g, `&id=eq.${g}-1`, single, relabel), 204, null],
  ];
  for (const [label, run, status, rows] of cases) {
    const grp = await group();
    const response = await run(grp);
    assert.equal(response.status, status, label);
    if (rows === null) {
      assert.deepEqual(await rowsOf(grp), ['0:old', '1:new', '2:old'], label);
      continue;
    }
    const body = await response.json();
    assert.equal(body.code, 'PGRST116', label);
    assert.equal(body.details, `The result contains ${rows} rows`, label);
    assert.deepEqual(await rowsOf(grp), untouched, label);
  }

  const grp = await group();
  const viaClient = await fixture.db.from('scratch').update(relabel).eq('grp', grp).single();
  assert.equal(viaClient.status, 406);
  assert.equal(viaClient.error.code, 'PGRST116');
  assert.deepEqual(await rowsOf(grp), untouched);
  const one = await fixture.db.from('scratch').update(relabel).eq('id', `${grp}-0`).select('id, label').single();
  assert.equal(one.error, null);
  assert.deepEqual(one.data, { id: `${grp}-0`, label: 'new' });
});
