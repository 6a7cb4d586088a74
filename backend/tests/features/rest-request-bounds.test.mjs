// A request touches and answers exactly what it names: a Range header that
// cannot be read bounds no write, a call asking for one object writes nothing
// unless it answers one row, an `!inner` embedding limits the rows written
// with it, conflict targets are checked, and what a read answers follows the
// dialect's grammar (logic trees, repeated names, ties in the order).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { useFixtureServer } from './support/fixtureServer.mjs';
import { scratchGroup, scratchRows } from './support/scratch.mjs';

const fixture = useFixtureServer(before, after);

const group = () => scratchGroup(fixture.db);
const rowsOf = (grp) => scratchRows(fixture.db, grp);
const untouched = ['0:old', '1:old', '2:old'];

const request = (method, pathAndQuery, headers = {}, body = undefined) =>
  fetch(`${fixture.server.url}/rest/v1/${pathAndQuery}`, {
    method,
    headers: {
      ...fixture.server.headers,
      'accept-profile': 'rest_fixtures',
      'content-profile': 'rest_fixtures',
      'content-type': 'application/json',
      ...headers,
    },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
const read = async (pathAndQuery, headers = {}) => {
  const response = await request('GET', pathAndQuery, headers);
  return { status: response.status, body: await response.json() };
};

test('a Range header that cannot be read, or one given with limit or offset, bounds no write: refused, nothing written', async () => {
  const cases = [
    ['DELETE', '&order=id', 'bytes=0-0'],
    ['DELETE', '&order=id', '0-abc'],
    ['DELETE', '&order=id', '5'],
    ['DELETE', '&order=id', '-1'],
    ['PATCH', '&order=id', 'abc'],
    ['PATCH', '&order=id', '2-1'],
    ['DELETE', '&order=id', '0-99999999999999999999'],
    ['DELETE', '&order=id&limit=1', '1-1'],
    ['PATCH', '&order=id&offset=1', '0-0'],
  ];
  for (const [method, query, range] of cases) {
    const grp = await group();
    const response = await request(method, `scratch?grp=eq.${grp}${query}`, { range }, method === 'PATCH' ? { label: 'new' } : undefined);
    const label = `${method} ${query} Range: ${range}`;
    assert.equal(response.status, 400, label);
    assert.equal((await response.json()).code, 'PGRST100', label);
    assert.deepEqual(await rowsOf(grp), untouched, label);
  }
  // A well-formed Range still bounds the write, up to the largest count.
  const grp = await group();
  const bounded = await request('DELETE', `scratch?grp=eq.${grp}&order=id`, { range: 'items=0-0' });
  assert.equal(bounded.status, 204);
  assert.deepEqual(await rowsOf(grp), ['1:old', '2:old']);
  const widest = await request('PATCH', `scratch?grp=eq.${grp}&order=id`, { range: '0-9223372036854775807' }, { label: 'new' });
  assert.equal(widest.status, 204);
  assert.deepEqual(await rowsOf(grp), ['1:new', '2:new']);
});

test('a call asking for one object checks the row count inside its transaction: 406 rolls its writes back', async () => {
  const grp = await group();
  const many = await fixture.db.rpc('relabel_scratch', { p_grp: grp, p_label: 'new' }).single();
  assert.equal(many.status, 406);
  assert.equal(many.error.code, 'PGRST116');
  assert.deepEqual(await rowsOf(grp), untouched);

  const none = await fixture.db.rpc('relabel_scratch', { p_grp: `${grp}-none`, p_label: 'new' }).single();
  assert.equal(none.status, 406);

  const one = await scratchGroup(fixture.db, 1);
  const single = await fixture.db.rpc('relabel_scratch', { p_grp: one, p_label: 'new' }).single();
  assert.equal(single.error, null);
  assert.equal(single.data.label, 'new');
  assert.deepEqual(await rowsOf(one), ['0:new']);
});

async function ownedGroup() {
  const grp = `o-${randomUUID()}`;
  // Owners 1 (Ada), 1, 2 (Brian), none.
  const rows = [1, 1, 2, null].map((owner, i) => ({ id: `${grp}-${i}`, grp, label: 'old', owner_id: owner }));
  const { error } = await fixture.db.from('owned_items').insert(rows);
  assert.equal(error, null);
  return grp;
}
const ownedRows = async (grp) => {
  const { data, error } = await fixture.db.from('owned_items').select('id, label').eq('grp', grp).order('id');
  assert.equal(error, null);
  return data.map((r) => `${r.id.slice(-1)}:${r.label}`);
};

test('an !inner embedding in a write\'s select limits the rows written to those it keeps, and the answer lists every row written', async () => {
  const grp = await ownedGroup();
  const patched = await fixture.db.from('owned_items').update({ label: 'new' }).eq('grp', grp)
    .eq('people.name', 'Ada').select('id, people!inner(name)').order('id');
  assert.equal(patched.error, null);
  assert.deepEqual(patched.data.map((r) => [r.id.slice(-1), r.people.name]), [['0', 'Ada'], ['1', 'Ada']]);
  assert.deepEqual(await ownedRows(grp), ['0:new', '1:new', '2:old', '3:old']);

  // With a limit the first rows of the order among those the embedding keeps.
  const limited = await request('PATCH', `owned_items?grp=eq.${grp}&select=id,people!inner()&people.name=eq.Brian&order=id&limit=1`,
    { prefer: 'return=representation' }, { label: 'brian' });
  assert.equal(limited.status, 200);
  assert.deepEqual((await limited.json()).map((r) => r.id.slice(-1)), ['2']);

  const deleted = await fixture.db.from('owned_items').delete().eq('grp', grp).eq('people.name', 'Ada').select('id, people!inner(name)');
  assert.equal(deleted.error, null);
  assert.equal(deleted.data.length, 2);
  assert.deepEqual(await ownedRows(grp), ['2:brian', '3:old']);

  // An insert answers every row it inserted, whatever the embedding keeps.
  const id = `${grp}-9`;
  const inserted = await fixture.db.from('owned_items').insert({ id, grp, owner_id: null }).select('id, people!inner(name)');
  assert.equal(inserted.error, null);
  assert.equal(inserted.data.length, 1);
});

test('on_conflict: trimmed after commas, refused without a resolution or when it names no unique key', async () => {
  const grp = await group();
  const post = (query, prefer) => request('POST', `scratch?${query}`, prefer ? { prefer } : {}, [{ id: `${grp}-0`, grp, label: 'merged' }]);

  const withoutResolution = await post('on_conflict=id');
  assert.equal(withoutResolution.status, 400);
  assert.equal((await withoutResolution.json()).code, 'PGRST100');

  for (const prefer of [undefined, 'resolution=merge-duplicates', 'resolution=ignore-duplicates']) {
    const response = await post('on_conflict=grp', prefer);
    assert.equal(response.status, 400, String(prefer));
    assert.equal((await response.json()).code, 'PGRST100', String(prefer));
  }
  assert.deepEqual(await rowsOf(grp), untouched);

  const spaced = await request('POST', 'seasons?on_conflict=league,%20year&columns=league,%20year,%20title',
    { prefer: 'resolution=merge-duplicates,return=representation' }, [{ league: 'south', year: 2025, title: 'South 25', extra: 1 }]);
  assert.equal(spaced.status, 200);
  assert.deepEqual(await spaced.json(), [{ league: 'south', year: 2025, title: 'South 25' }]);

  const merged = await post('on_conflict=%20id%20', 'resolution=merge-duplicates');
  assert.equal(merged.status, 200);
  assert.deepEqual(await rowsOf(grp), ['0:merged', '1:old', '2:old']);
});

test('filter-only embeddings build their own SQL: answered without a lost connection, with limit, logic trees and JSON paths', async () => {
  const cases = [
    ['people?select=id,devices()&devices.status=eq.none&order=id', [1, 2, 3]],
    ['people?select=id,devices()&devices.status=eq.none&order=id&limit=1', [1]],
    ['people?select=id,devices()&devices.limit=1&order=id', [1, 2, 3]],
    ['people?select=id,devices()&devices.or=(status.eq.a,status.eq.b)&order=id', [1, 2, 3]],
    ['people?select=id,devices()&devices.specs->>brand=eq.Allen&order=id', [1, 2, 3]],
    ['people?select=id,devices!inner()&devices.specs->>brand=eq.Allen&order=id', [2]],
    ['people?select=id,devices!inner()&devices.or=(status.eq.ONLINE,status.eq.REPAIR)&order=id', [1, 2]],
    ['people?select=id,devices!inner()&devices.order=id&devices.offset=1&order=id', [1]],
    ['people?select=id,devices!inner()&devices.limit=0&order=id', []],
    ['people?select=id,devices!inner(id,specs->brand)&devices.specs->>brand=eq.Allen', [2]],
  ];
  for (const [query, ids] of cases) {
    const { status, body } = await read(query);
    assert.equal(status, 200, `${query}: ${JSON.stringify(body)}`);
    assert.deepEqual(body.map((r) => r.id), ids, query);
  }
  const viaPublicKey = await fetch(`${fixture.server.url}/rest/v1/people?select=id,devices()&devices.status=eq.x`, {
    headers: { apikey: fixture.server.publicKey, 'accept-profile': 'rest_fixtures' },
  });
  assert.equal(viaPublicKey.status, 200);
});

test('logic trees follow the grammar, quotes first: unbalanced parentheses or quotes are refused, quoted text is no nesting', async () => {
  const grp = await group();
  const labelled = `${grp}-5`;
  const deep = '((((((((((';
  assert.equal((await fixture.db.from('scratch').insert({ id: labelled, grp, label: deep })).error, null);
  for (const tree of ['(label.eq.plain))', '(label.eq."a,b)', '((label.eq.a)', '(label.eq.a,or(label.eq.b)', '(label.eq."a"b)']) {
    const { status, body } = await read(`scratch?grp=eq.${grp}&or=${encodeURIComponent(tree)}`);
    assert.equal(status, 400, tree);
    assert.equal(body.code, 'PGRST100', tree);
  }
  const quoted = await read(`scratch?grp=eq.${grp}&or=${encodeURIComponent(`(label.eq."${deep}",label.eq."a,b)")`)}&select=label`);
  assert.equal(quoted.status, 200, JSON.stringify(quoted.body));
  assert.deepEqual(quoted.body, [{ label: deep }]);
  const inList = await read(`scratch?grp=eq.${grp}&or=${encodeURIComponent('(label.in.("((((",old))')}&select=id&order=id`);
  assert.equal(inList.status, 200, JSON.stringify(inList.body));
  assert.equal(inList.body.length, 3);
});

test('repeated names answer as the dialect does; only a key that would lose a value is refused', async () => {
  const same = await read('folders?select=id,id,id&id=eq.2');
  assert.equal(same.status, 200);
  assert.deepEqual(same.body, [{ id: 2 }]);

  const star = await read('folders?select=*,name&id=eq.2');
  assert.equal(star.status, 200);
  assert.deepEqual(star.body, [{ id: 2, name: 'music', parent_id: 1 }]);

  const embedded = await fixture.db.from('folders').select('*, parent_id(*)').eq('id', 2);
  assert.equal(embedded.error, null);
  assert.deepEqual(embedded.data, [{ id: 2, name: 'music', parent_id: { id: 1, name: 'root', parent_id: null } }]);

  const column = await read('devices?select=id,person_id,person_id(name)&id=eq.3');
  assert.equal(column.status, 200);
  assert.deepEqual(column.body, [{ id: 3, person_id: { name: 'Brian' } }]);

  for (const query of ['people?select=u:passports(number),u:badges(label)', 'folders?select=id,id:name']) {
    const refused = await read(query);
    assert.equal(refused.status, 400, query);
    assert.equal(refused.body.code, 'PGRST100', query);
  }
});

test('a read with order and limit picks the rows a write with the same order and limit touches (ties broken by the key)', async () => {
  const grp = `t-${randomUUID()}`;
  // Stored out of key order, every label the same: the order alone has ties.
  for (const i of [5, 3, 1, 4, 0, 2]) assert.equal((await fixture.db.from('scratch').insert({ id: `${grp}-${i}`, grp, label: 'same' })).error, null);
  const shown = await fixture.db.from('scratch').select('id').eq('grp', grp).order('label').limit(3);
  assert.equal(shown.error, null);
  const removed = await fixture.db.from('scratch').delete().eq('grp', grp).order('label').limit(3).select('id');
  assert.equal(removed.error, null);
  assert.deepEqual(shown.data.map((r) => r.id).sort(), removed.data.map((r) => r.id).sort());
  assert.deepEqual(shown.data.map((r) => r.id.slice(-1)), ['0', '1', '2']);
});
