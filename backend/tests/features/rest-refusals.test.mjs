// The README's table of the refusals the REST interface makes, read from the
// README itself: every row is answered by the server as the table says (its
// status, a code it lists, and its hint where the table quotes one), and every
// row has a request here that meets it, so a refusal cannot be listed without
// being made, nor its hint drift from what the README promises.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { useFixtureServer } from './support/fixtureServer.mjs';

const fixture = useFixtureServer(before, after);

const root = process.env.TOURVANE_ROOT ?? path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../..');

// The rows of the table under "Refused, nothing written": request, codes, status, hint.
function refusalRows() {
  const readme = readFileSync(path.join(root, 'backend/README.md'), 'utf8');
  const section = readme.slice(readme.indexOf('Refused, nothing written'));
  const lines = section.split('\n').filter((line) => line.startsWith('| ')).slice(1);
  const table = [];
  for (const line of lines) {
    const cells = line.replace(/^\| /, '').replace(/ \|$/, '').split(' | ');
    if (cells.length < 4) break;
    const [codes, status, hint] = cells.slice(-3);
    table.push({ request: cells.slice(0, -3).join(' | '), codes: codes.split(', '), status: Number(status), hint });
  }
  return table;
}

// A quoted hint: a sentence (or several, between " / ") ending in a full stop. A hint in
// parentheses or in lower case describes what the answer says instead.
const quotedHints = (hint) => (!hint.startsWith('(') && hint.endsWith('.') ? hint.split(' / ') : null);

const call = (method, target, headers = {}, body = undefined) =>
  fetch(`${fixture.server.url}/rest/v1/${target}`, {
    method,
    headers: { ...fixture.server.headers, 'accept-profile': 'rest_fixtures', 'content-profile': 'rest_fixtures', 'content-type': 'application/json', ...headers },
    body: body === undefined ? undefined : JSON.stringify(body),
  });

// Each row's request, found by words of its first cell. `fill` names what a placeholder of the
// quoted hint stands for in this request's answer. Nothing here writes: every request is refused,
// and those that could reach rows name none, or roll back.
const none = 'no-such-group';
const probes = [
  ['a NUL character anywhere', () => call('GET', 'owned_items?id=eq.x%00y')],
  ['a parameter taking one value given twice', () => call('GET', 'owned_items?limit=1&limit=2')],
  ['filters on an insert', () => call('POST', `owned_items?grp=eq.${none}`, {}, { id: 'x', grp: none })],
  ['`columns` on a read', () => call('GET', 'owned_items?columns=label')],
  ['`on_conflict` on anything but an insert', () => call('GET', 'owned_items?on_conflict=id')],
  ['`order` on a write that answers no rows', () => call('DELETE', `owned_items?grp=eq.${none}&order=id`)],
  ['`order` on a call with `return=minimal`', () => call('POST', 'rpc/relabel_owned?order=id', { prefer: 'return=minimal' }, { p_grp: none, p_label: 'x' })],
  ['a body on a read', () => call('DELETE', `owned_items?grp=eq.${none}`, {}, { label: 'x' })],
  ['an update or delete without any filter', () => call('PATCH', 'owned_items', { prefer: 'tx=rollback' }, { label: 'x' })],
  ['or `Range` on an update or delete without `order`', () => call('DELETE', `owned_items?grp=eq.${none}&limit=1`)],
  ['or `Range` on an insert', () => call('POST', 'owned_items?limit=1', {}, { id: 'x', grp: none })],
  ['of a view that carries no primary key', () => call('PATCH', `scratch_labels?grp=eq.${none}&order=label&limit=1`, {}, { label: 'x' })],
  ['a `Range` header on a write', () => call('DELETE', `owned_items?grp=eq.${none}&order=id`, { range: 'rows=a-b' })],
  ['`on_conflict` without a resolution preference', () => call('POST', 'owned_items?on_conflict=id', {}, { id: 'x', grp: none })],
  ['`on_conflict` naming no unique key', () => call('POST', 'owned_items?on_conflict=label', { prefer: 'resolution=merge-duplicates, tx=rollback' }, { id: 'x', grp: none })],
  ['two items of one select list', () => call('GET', 'owned_items?select=id,id:label')],
  ['unbalanced parentheses', () => call('GET', 'owned_items?select=id,people(name')],
  ['an order by a column of an embedding answering several rows', () => call('GET', 'people?order=devices(status)')],
  ['a single object asked for', () => call('GET', `owned_items?grp=eq.${none}`, { accept: 'application/vnd.pgrst.object+json' })],
  ['a schema not in `db_schemas`', () => call('GET', 'people', { 'accept-profile': 'nope' })],
  ['any other media type', () => call('GET', 'people', { accept: 'application/geo+json' })],
  ['embedded filters, order or paging naming a resource', () => call('GET', 'owned_items?people.name=eq.Ada'), { resource: 'people' }],
  ['several foreign keys or junction tables', () => call('GET', 'people?select=id,clubs(id)')],
  ['a spread whose columns meet', () => call('GET', 'owned_items?select=id,...people(id)')],
  ['aggregates (`count()`', () => call('GET', 'people?select=count()')],
  ['an aggregate with arguments', () => call('GET', 'people?select=id.sum(1)')],
  ['operator modifiers other than', () => call('GET', 'people?name=neq(any).{a,b}')],
  ['embedding through a view of several tables', () => call('GET', 'people_devices?select=id,passports(id)')],
  ['computed fields in filters', () => call('GET', 'people?initial=eq.A')],
  ['select, filters or order on procedures answering plain values', () => call('GET', `rpc/scratch_count?p_grp=${none}&select=a`)],
  ['an unimplemented preference', () => call('GET', 'people', { prefer: 'handling=strict, timezone=UTC' })],
  ['`params=single-object` on a POST call', () => call('POST', 'rpc/relabel_owned', { prefer: 'params=single-object' }, { p_grp: none, p_label: 'x' })],
  ['more rows than `max-affected`', () => call('PATCH', 'people?id=gt.0', { prefer: 'handling=strict, max-affected=0, tx=rollback' }, { name: 'x' })],
  ['an embedding no foreign key', () => call('GET', 'owned_items?select=id,clubs(id)')],
  ['a query parameter that cannot be read', () => call('GET', 'people?name=foo.x')],
  ['a method the interface does not take', () => call('PUT', 'people', {}, { id: 1 })],
  ['a body that is not JSON', () => fetch(`${fixture.server.url}/rest/v1/owned_items`, { method: 'POST', headers: { ...fixture.server.headers, 'content-profile': 'rest_fixtures', 'content-type': 'application/json' }, body: 'nope' })],
  ['a written column that does not exist', () => call('POST', 'owned_items', { prefer: 'tx=rollback' }, { id: 'x', grp: none, nope: 1 })],
  ['a table that does not exist', () => call('GET', 'nope')],
  ['a call that no function of its name takes', () => call('GET', 'rpc/scratch_count?nope=1')],
  ['a call that several functions of its name take', () => call('GET', 'rpc/undecided?a=1')],
  ['a selected, filtered or ordered column that does not exist', () => call('GET', 'people?order=nope')],
  ['a JSON path on a column that is not json', () => call('GET', 'people?select=name->>a')],
  ['a select list past', () => call('GET', `people?limit=1&select=${Array.from({ length: 1700 }, (_, i) => `c${i}:id`).join(',')}`)],
];

test('every refusal the README lists is answered as listed, with its hint', async () => {
  const rows = refusalRows();
  assert.ok(rows.length >= 30, `the table was read: ${rows.length} rows`);
  const people = (await fixture.db.from('people').select('id, name').order('id')).data;
  for (const row of rows) {
    const matching = probes.filter(([words]) => row.request.includes(words));
    assert.equal(matching.length, 1, `one request meets the row "${row.request.slice(0, 80)}…"`);
    const [, send, fill = {}] = matching[0];
    const response = await send();
    const text = await response.text();
    const label = `${row.request.slice(0, 60)}: ${response.status} ${text}`;
    assert.equal(response.status, row.status, label);
    const body = JSON.parse(text);
    assert.ok(row.codes.includes(body.code), label);
    const quoted = quotedHints(row.hint);
    if (quoted) {
      const expected = quoted.map((hint) => Object.entries(fill).reduce((h, [word, value]) => h.replace(`'${word}'`, `'${value}'`), hint));
      assert.ok(expected.includes(body.hint ?? body.details), `${label}: the hint is one of ${JSON.stringify(expected)}`);
    }
  }
  const unused = probes.filter(([words]) => !rows.some((row) => row.request.includes(words)));
  assert.deepEqual(unused.map(([words]) => words), [], 'every request here meets a row of the table');
  // Nothing was written by any of them.
  assert.deepEqual((await fixture.db.from('people').select('id, name').order('id')).data, people);
  assert.deepEqual((await fixture.db.from('owned_items').select('id').eq('grp', none)).data, []);
});
