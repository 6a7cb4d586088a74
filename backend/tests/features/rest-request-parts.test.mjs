// Every part of a REST request is used by its method or refused before
// anything is written. Each method (insert, update, delete) meets each kind of
// filter, parameter and preference, repeated, on an embedded table, with and
// without a select, under every return=: the rows written are exactly the ones
// the request names, or nothing with a refusal.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { useFixtureServer } from './support/fixtureServer.mjs';
import { rawRequest } from './support/hostileClients.mjs';
import { ownerRows } from './support/ownerSql.mjs';
import { scratchGroup, scratchRows } from './support/scratch.mjs';

const fixture = useFixtureServer(before, after);

const request = (method, path, headers = {}, body = undefined) =>
  fetch(`${fixture.server.url}/rest/v1/${path}`, {
    method,
    headers: { ...fixture.server.headers, 'accept-profile': 'rest_fixtures', 'content-profile': 'rest_fixtures', 'content-type': 'application/json', ...headers },
    body: body === undefined ? undefined : JSON.stringify(body),
  });

// Rows <grp>-0 … -3 labelled "old", owned by 1 (Ada), 1, 2 (Brian) and nobody.
const owners = [1, 1, 2, null];
async function ownedGroup() {
  const grp = `p-${randomUUID()}`;
  const rows = owners.map((owner, i) => ({ id: `${grp}-${i}`, grp, label: 'old', owner_id: owner }));
  assert.equal((await fixture.db.from('owned_items').insert(rows)).error, null);
  return grp;
}
// A group's rows as "index:label:owner" in id order.
async function ownedRows(grp) {
  const { data, error } = await fixture.db.from('owned_items').select('id, label, owner_id').eq('grp', grp).order('id');
  assert.equal(error, null);
  return data.map((r) => `${r.id.slice(-1)}:${r.label}:${r.owner_id}`);
}

// A request's outcome on a fresh group: a refusal's status with nothing written, or a success that
// left the group's rows as `written` makes them of the rows before.
// Without `written` only the status is checked (the caller looks at the rows later).
const untouched = owners.map((owner, i) => `${i}:old:${owner}`);
async function checkOutcome(label, response, grp, outcome, written = null) {
  if (typeof outcome === 'number') assert.equal(response.status, outcome, `${label}: ${await response.text()}`);
  else assert.ok(response.status < 300, `${label}: ${response.status} ${await response.text()}`);
  if (written) assert.deepEqual(await ownedRows(grp), typeof outcome === 'number' ? untouched : written(untouched), label);
}

// Each element: its query (after the rows the method names; G stands for the group), extra Prefer values,
// and what it does to each method: for an update or delete the indices of the rows written, for an insert
// whether its row is written, or a refusal's status (nothing written). `false`: the request succeeds and
// writes nothing (rolled back). A function of return= where that decides.
const returns = ['minimal', 'representation', 'headers-only'];
const elements = [
  ['nothing more', '', '', { update: [0, 1], delete: [0, 1], insert: true }],
  ['an eq filter', '&id=eq.G-0', '', { update: [0], delete: [0], insert: 400 }],
  ['a negated filter', '&id=not.eq.G-0', '', { update: [1], delete: [1], insert: 400 }],
  ['an in filter', '&id=in.(G-1,G-2)', '', { update: [1], delete: [1], insert: 400 }],
  ['an is filter', '&label=is.null', '', { update: [], delete: [], insert: 400 }],
  ['a like filter', '&id=like.*-1', '', { update: [1], delete: [1], insert: 400 }],
  ['a logic tree', '&or=(id.eq.G-0,id.eq.G-2)', '', { update: [0], delete: [0], insert: 400 }],
  ['a repeated filter', '&id=gte.G-1&id=lte.G-1', '', { update: [1], delete: [1], insert: 400 }],
  ['a filter on a table it does not embed', '&people.name=eq.Brian', '', { update: 400, delete: 400, insert: 400 }],
  ['a logic tree on a table it does not embed', '&people.or=(name.eq.Brian)', '', { update: 400, delete: 400, insert: 400 }],
  ['an embedded filter with the embedding selected', '&select=id,people(name)&people.name=eq.Brian', '', { update: [0, 1], delete: [0, 1], insert: true }],
  ['an !inner embedding that keeps none', '&select=id,people!inner(name)&people.name=eq.Brian', '', { update: [], delete: [], insert: true }],
  ['a select naming no column', '&select=id,nope', '', { update: 400, delete: 400, insert: 400 }],
  ['a repeated select', '&select=id&select=label', '', { update: 400, delete: 400, insert: 400 }],
  ['order and limit', '&order=id.desc&limit=1', '', { update: [1], delete: [1], insert: 400 }],
  ['order, limit and offset', '&order=id&limit=1&offset=1', '', { update: [1], delete: [1], insert: 400 }],
  ['an order alone', '&order=id', '', (r) => (r === 'representation' ? { update: [0, 1], delete: [0, 1], insert: true } : { update: 400, delete: 400, insert: 400 })],
  ['an order of no column', '&order=nope&limit=1', '', { update: 400, delete: 400, insert: 400 }],
  ['a limit without an order', '&limit=1', '', { update: 400, delete: 400, insert: 400 }],
  ['a repeated limit', '&order=id&limit=1&limit=5', '', { update: 400, delete: 400, insert: 400 }],
  ['a repeated offset', '&order=id&limit=1&offset=0&offset=1', '', { update: 400, delete: 400, insert: 400 }],
  ['a repeated order', '&order=id&order=id.desc&limit=1', '', { update: 400, delete: 400, insert: 400 }],
  ['an embedded limit given twice', '&select=id,people(name)&people.limit=1&people.limit=2', '', { update: 400, delete: 400, insert: 400 }],
  ['on_conflict', '&on_conflict=id', '', { update: 400, delete: 400, insert: 400 }],
  ['columns', '&columns=id,grp,label,owner_id', '', { update: [0, 1], delete: 400, insert: true }],
  ['a repeated columns', '&columns=label&columns=grp', '', { update: 400, delete: 400, insert: 400 }],
  ['tx=rollback', '', 'tx=rollback', { update: false, delete: false, insert: false }],
  ['tx given twice', '', 'tx=rollback, tx=commit', { update: 400, delete: 400, insert: 400 }],
  ['return given twice', '', 'return=minimal', { update: 400, delete: 400, insert: 400 }],
  ['max-affected under strict handling', '', 'handling=strict, max-affected=1', { update: 400, delete: 400, insert: true }],
  ['a NUL in a filter', '&id=eq.G-0%00', '', { update: 400, delete: 400, insert: 400 }],
];

test('each method writes exactly the rows its request names, or nothing with a refusal, under every return=', async () => {
  for (const ret of returns) {
    for (const [name, query, prefer, expectation] of elements) {
      const expected = typeof expectation === 'function' ? expectation(ret) : expectation;
      const headers = { prefer: [`return=${ret}`, prefer].filter(Boolean).join(', ') };
      for (const method of ['insert', 'update', 'delete']) {
        const label = `${method}, ${name}, return=${ret}`;
        const grp = await ownedGroup();
        const q = query.replaceAll('G', grp);
        const response = method === 'insert'
          ? await request('POST', `owned_items?${q.slice(1)}`, headers, [{ id: `${grp}-9`, grp, label: 'new', owner_id: 1 }])
          : await request(method === 'update' ? 'PATCH' : 'DELETE', `owned_items?grp=eq.${grp}&owner_id=eq.1${q}`, headers,
            method === 'update' ? { label: 'new' } : undefined);
        const outcome = expected[method];
        await checkOutcome(label, response, grp, outcome, (before) => {
          if (outcome === true) return [...before, '9:new:1'];
          if (Array.isArray(outcome) && method === 'update') return before.map((row, i) => (outcome.includes(i) ? row.replace(':old:', ':new:') : row));
          if (Array.isArray(outcome) && method === 'delete') return before.filter((_, i) => !outcome.includes(i));
          return before;
        });
      }
    }
  }
});

test('columns= on an update writes only the columns it lists', async () => {
  const grp = await ownedGroup();
  const response = await request('PATCH', `owned_items?id=eq.${grp}-0&columns=label`, {}, { label: 'new', owner_id: 2 });
  assert.equal(response.status, 204);
  assert.deepEqual(await ownedRows(grp), ['0:new:1', '1:old:1', '2:old:2', '3:old:null']);

  const unknown = await request('PATCH', `owned_items?id=eq.${grp}-1&columns=nope`, {}, { label: 'new' });
  assert.equal(unknown.status, 400);
  assert.equal((await unknown.json()).code, 'PGRST204');
});

test('an update through supabase-js with a filter on a table it does not embed writes nothing', async () => {
  const grp = await ownedGroup();
  for (const returning of [false, true]) {
    let query = fixture.db.from('owned_items').update({ label: 'renamed' }).eq('people.name', 'no such person').eq('grp', grp);
    if (returning) query = query.select('id');
    const { error } = await query;
    assert.equal(error?.code, 'PGRST108', `select: ${returning}`);
  }
  assert.deepEqual(await ownedRows(grp), ['0:old:1', '1:old:1', '2:old:2', '3:old:null']);
});

test('a procedure asked for one object is checked under every return=, and a refusal writes nothing', async () => {
  const grp = await scratchGroup(fixture.db);
  for (const ret of returns) {
    const response = await request('POST', 'rpc/relabel_scratch',
      { accept: 'application/vnd.pgrst.object+json', prefer: `return=${ret}` }, { p_grp: grp, p_label: 'new' });
    assert.equal(response.status, 406, ret);
    assert.equal((await response.json()).code, 'PGRST116', ret);
    assert.deepEqual(await scratchRows(fixture.db, grp), ['0:old', '1:old', '2:old'], ret);
  }
});

test('a procedure argument given twice is refused; one whose value reads like a filter is still an argument', async () => {
  const grp = await scratchGroup(fixture.db);
  const twice = await request('GET', `rpc/scratch_count?p_grp=${grp}&p_grp=other`);
  assert.equal(twice.status, 400);
  const filterLike = await request('GET', `rpc/scratch_count?p_grp=eq.${grp}`);
  assert.equal(filterLike.status, 200);
  assert.equal(await filterLike.json(), 0);
});

test('a select list past the database\'s column limit is a client error', async () => {
  const select = Array.from({ length: 1700 }, (_, i) => `c${i}:id`).join(',');
  const response = await request('GET', `scratch?limit=1&select=${select}`);
  assert.equal(response.status, 400);
  assert.equal((await response.json()).code, '54011');
});

test('a column listed with an embedding answering under its name is refused', async () => {
  const response = await request('GET', 'owned_items?select=id,owner_id,owner_id:people(name)');
  assert.equal(response.status, 400);
  assert.equal((await response.json()).code, 'PGRST100');
  // Under `*` the embedding takes the column's place.
  assert.equal((await request('GET', 'owned_items?select=*,owner_id:people(name)&limit=1')).status, 200);
});

test('a limited write on a view that does not carry its table\'s key is refused, naming the view', async () => {
  const grp = await scratchGroup(fixture.db);
  const response = await request('PATCH', `scratch_labels?grp=eq.${grp}&order=label&limit=1`, {}, { label: 'new' });
  assert.equal(response.status, 400);
  assert.match((await response.json()).message, /scratch_labels/);
  assert.deepEqual(await scratchRows(fixture.db, grp), ['0:old', '1:old', '2:old']);
});

test('the schema cache is read again on NOTIFY pgrst, \'reload schema\'', async () => {
  const name = `reloaded_${randomUUID().replaceAll('-', '').slice(0, 12)}`;
  const read = () => request('GET', `${name}?select=id,note`);
  assert.equal((await read()).status, 404);
  ownerRows(`CREATE TABLE rest_fixtures.${name} (id int PRIMARY KEY, note text);
    GRANT ALL ON rest_fixtures.${name} TO service_role;
    INSERT INTO rest_fixtures.${name} VALUES (1, 'fresh');
    NOTIFY pgrst, 'reload schema';`);
  try {
    // The reload follows the notification (asked again for a while, not timed).
    let answer = await read();
    for (let tries = 0; answer.status === 404 && tries < 400; tries += 1) {
      await new Promise((resolve) => setTimeout(resolve, 50));
      answer = await read();
    }
    assert.equal(answer.status, 200);
    assert.deepEqual(await answer.json(), [{ id: 1, note: 'fresh' }]);
  } finally {
    ownerRows(`DROP TABLE rest_fixtures.${name}; NOTIFY pgrst, 'reload schema';`);
  }
});

test('rows are ordered by a column of a to-one embedding; a to-many one is refused', async () => {
  const grp = await ownedGroup();
  const ordered = await request('GET', `owned_items?grp=eq.${grp}&select=id&order=people(name).desc.nullslast,id`);
  assert.equal(ordered.status, 200);
  assert.deepEqual((await ordered.json()).map((r) => r.id.slice(-1)), ['2', '0', '1', '3']);

  const toMany = await request('GET', 'people?select=id&order=owned_items(label)');
  assert.equal(toMany.status, 400);
  assert.match((await toMany.json()).hint, /owned_items\.order/);
});

test('a read, a delete or a call refuses what it has no use for: a body, columns, on_conflict', async () => {
  const grp = await ownedGroup();
  // fetch sends no body with a GET: a read and a GET call go out as written.
  const body = '{"label":"x"}';
  const url = new URL(fixture.server.url);
  for (const target of [`owned_items?grp=eq.${grp}`, `rpc/scratch_count?p_grp=${grp}`]) {
    const getWithBody = await rawRequest(fixture.server.url, `GET /rest/v1/${target} HTTP/1.1\r\nHost: ${url.host}\r\n` +
      `apikey: ${fixture.server.headers.apikey}\r\nAuthorization: ${fixture.server.headers.authorization}\r\nAccept-Profile: rest_fixtures\r\n` +
      `Content-Type: application/json\r\nContent-Length: ${body.length}\r\nConnection: close\r\n\r\n${body}`);
    assert.equal(getWithBody, 400, target);
  }
  const cases = [
    ['a delete with a body', () => request('DELETE', `owned_items?grp=eq.${grp}`, {}, { id: `${grp}-0` })],
    ['a read with columns', () => request('GET', `owned_items?grp=eq.${grp}&columns=label`)],
    ['a read with on_conflict', () => request('GET', `owned_items?grp=eq.${grp}&on_conflict=id`)],
    ['a call with columns', () => request('POST', 'rpc/relabel_scratch?columns=label', {}, { p_grp: grp, p_label: 'new' })],
  ];
  for (const [label, run] of cases) {
    const response = await run();
    assert.equal(response.status, 400, label);
    assert.equal((await response.json()).code, 'PGRST100', label);
  }
  assert.deepEqual(await ownedRows(grp), ['0:old:1', '1:old:1', '2:old:2', '3:old:null']);
});

// A procedure call meets the same elements. Its arguments name the rows it writes (relabel_owned
// relabels every row of the group it is given); filters, order and paging choose only the rows it
// answers. So a call either writes exactly the group's rows or nothing with a refusal. Each element:
// its query (after the arguments on GET), extra headers, and the outcome of a POST: `true` the group
// relabelled, `false` nothing written though answered (rolled back), a number the refusal's status.
// A GET or HEAD call runs read-only: an element refused on POST is refused alike, unless listed
// as `get`; otherwise the database refuses the write (`readOnly`).
const readOnly = 'the database refuses a write in a read-only call';
const callElements = [
  ['nothing more', '', {}, true],
  ['an eq filter', '&id=eq.G-0', {}, true],
  ['a negated filter', '&id=not.eq.G-0', {}, true],
  ['an in filter', '&id=in.(G-1,G-2)', {}, true],
  ['an is filter', '&label=is.null', {}, true],
  ['a like filter', '&id=like.*-1', {}, true],
  ['a logic tree', '&or=(id.eq.G-0,id.eq.G-2)', {}, true],
  ['a repeated filter', '&id=gte.G-1&id=lte.G-1', {}, true],
  ['a filter on a table it does not embed', '&people.name=eq.Brian', {}, 400],
  ['a logic tree on a table it does not embed', '&people.or=(name.eq.Brian)', {}, 400],
  ['an embedded filter with the embedding selected', '&select=id,people(name)&people.name=eq.Brian', {}, true],
  ['an !inner embedding that keeps none', '&select=id,people!inner(name)&people.name=eq.nobody', {}, true],
  ['a select naming no column', '&select=id,nope', {}, 400],
  ['a repeated select', '&select=id&select=label', {}, 400],
  ['order and limit', '&order=id.desc&limit=1', {}, (r) => (r === 'minimal' ? 400 : true)],
  ['an order alone', '&order=id', {}, (r) => (r === 'minimal' ? 400 : true)],
  ['an order of no column', '&order=nope&limit=1', {}, 400],
  ['a limit without an order', '&limit=1', {}, true],
  ['a repeated limit', '&order=id&limit=1&limit=5', {}, 400],
  ['a repeated offset', '&order=id&limit=1&offset=0&offset=1', {}, 400],
  ['a repeated order', '&order=id&order=id.desc&limit=1', {}, 400],
  ['an embedded limit given twice', '&select=id,people(name)&people.limit=1&people.limit=2', {}, 400],
  ['on_conflict', '&on_conflict=id', {}, 400],
  ['columns', '&columns=p_grp', {}, 400],
  ['a Range', '', { range: '0-0' }, true],
  ['a Range it cannot read', '', { range: 'rows=a-b' }, { post: 400, get: readOnly }],
  ['a Range with a limit', '&limit=1', { range: '0-0' }, { post: 400, get: readOnly }],
  ['a count', '', { prefer: 'count=exact' }, true],
  ['tx=rollback', '', { prefer: 'tx=rollback' }, false],
  ['tx given twice', '', { prefer: 'tx=rollback, tx=commit' }, 400],
  ['return given twice', '', { prefer: 'return=minimal' }, 400],
  // Under strict handling a call refuses return=headers-only, which it cannot honour.
  ['max-affected under strict handling', '', { prefer: 'handling=strict, max-affected=3' }, (r) => (r === 'headers-only' ? 400 : { post: 400, get: readOnly })],
  ['max-affected with a page of fewer rows', '&limit=1', { prefer: 'handling=strict, max-affected=1' }, (r) => (r === 'headers-only' ? 400 : { post: 400, get: readOnly })],
  ['max-affected of every row', '', { prefer: 'handling=strict, max-affected=4' }, (r) => (r === 'headers-only' ? 400 : true)],
  ['one object', '', { accept: 'application/vnd.pgrst.object+json' }, { post: 406, get: readOnly }],
  ['one object of a page of one row', '&limit=1', { accept: 'application/vnd.pgrst.object+json' }, true],
  ['params=single-object on a function of named parameters', '', { prefer: 'params=single-object' }, { post: 404, get: readOnly }],
  ['a NUL in a filter', '&id=eq.G-0%00', {}, 400],
  // On GET the argument given twice; on POST a query key that is neither a filter nor an argument.
  ['an argument in the query again', '&p_grp=G', {}, 400],
];

test('a procedure call writes exactly the rows its arguments name, or nothing with a refusal, by every method and return=', async () => {
  // The status of a write refused by the read-only transaction of a GET call.
  const grp0 = await ownedGroup();
  const probe = await request('GET', `rpc/relabel_owned?p_grp=${grp0}&p_label=new`);
  assert.ok(probe.status >= 400, await probe.text());
  const readOnlyStatus = probe.status;
  for (const ret of returns) {
    for (const [name, query, extra, expectation] of callElements) {
      let expected = typeof expectation === 'function' ? expectation(ret) : expectation;
      if (typeof expected !== 'object') expected = { post: expected, get: typeof expected === 'number' ? expected : readOnly };
      const headers = { ...extra, prefer: [`return=${ret}`, extra.prefer].filter(Boolean).join(', ') };
      for (const method of ['POST', 'GET', 'HEAD']) {
        const label = `${method}, ${name}, return=${ret}`;
        // A read-only call writes nothing: one group serves them all, looked at once at the end
        // (a write by any of them would still show there).
        const grp = method === 'POST' ? await ownedGroup() : grp0;
        const q = query.replaceAll('G', grp);
        const response = method === 'POST'
          ? await request('POST', `rpc/relabel_owned?${q.slice(1)}`, headers, { p_grp: grp, p_label: 'new' })
          : await request(method, `rpc/relabel_owned?p_grp=${grp}&p_label=new${q}`, headers);
        const outcome = method === 'POST' ? expected.post : expected.get === readOnly ? readOnlyStatus : expected.get;
        await checkOutcome(label, response, grp, outcome,
          method === 'POST' ? (before) => (outcome === true ? before.map((row) => row.replace(':old:', ':new:')) : before) : null);
      }
    }
  }
  assert.deepEqual(await ownedRows(grp0), untouched, 'no read-only call wrote');
});

test('params=single-object passes a call\'s JSON body whole to the function of one JSON parameter', async () => {
  const grp = await ownedGroup();
  const args = { p_grp: grp, p_label: 'new' };
  // Without the preference the body's keys are the arguments, and no such function takes them.
  assert.equal((await request('POST', 'rpc/relabel_owned_from', {}, args)).status, 404);
  const response = await request('POST', 'rpc/relabel_owned_from?select=id&order=id&limit=1',
    { prefer: 'params=single-object, return=representation' }, args);
  assert.equal(response.status, 200);
  assert.deepEqual(await response.json(), [{ id: `${grp}-0` }]);
  assert.match(response.headers.get('preference-applied'), /params=single-object/);
  assert.deepEqual(await ownedRows(grp), ['0:new:1', '1:new:1', '2:new:2', '3:new:null']);
  // Where nothing takes a body whole, it cannot be honoured: refused when handling is strict.
  const strict = await request('GET', `rpc/relabel_owned?p_grp=${grp}&p_label=x`, { prefer: 'handling=strict, params=single-object' });
  assert.equal(strict.status, 400);
  assert.equal((await strict.json()).code, 'PGRST122');
});

test('a call through supabase-js is capped by every row it writes, not by the page it answers', async () => {
  const grp = await ownedGroup();
  const { error } = await fixture.db.rpc('relabel_owned', { p_grp: grp, p_label: 'new' })
    .select('id').limit(1).maxAffected(1);
  assert.equal(error?.code, 'PGRST124');
  assert.deepEqual(await ownedRows(grp), ['0:old:1', '1:old:1', '2:old:2', '3:old:null']);
});
