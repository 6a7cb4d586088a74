// Requests the client library makes, answered in the dialect's own shapes:
// quantified operators, counts inside embeddings, keys named by their
// constraint from the other side, counts of one value, planned counts and
// partial content, merging upserts, the single-object refusal, ambiguous
// embeddings and CSV fields.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startFixtureServer, useFixtureServer } from './support/fixtureServer.mjs';
import { scratchGroup } from './support/scratch.mjs';

const fixture = useFixtureServer(before, after);

const get = (pathAndQuery, headers = {}) =>
  fetch(`${fixture.server.url}/rest/v1/${pathAndQuery}`, {
    headers: { ...fixture.server.headers, 'accept-profile': 'rest_fixtures', ...headers },
  });

test('eq, like, ilike and match take the quantifiers (any) and (all) over a list', async () => {
  const cases = [
    [fixture.db.from('people').select('name').likeAnyOf('name', ['A*', 'B*']).order('id'), ['Ada', 'Brian']],
    [fixture.db.from('people').select('name').likeAllOf('name', ['*a*', 'A*']).order('id'), ['Ada']],
    [fixture.db.from('people').select('name').ilikeAnyOf('name', ['a*', 'c*']).order('id'), ['Ada', 'Chloe']],
    [fixture.db.from('people').select('name').ilikeAllOf('name', ['*R*', '*i*']).order('id'), ['Brian']],
    [fixture.db.from('people').select('name').filter('id', 'eq(any)', '{1,3}').order('id'), ['Ada', 'Chloe']],
    [fixture.db.from('people').select('name').filter('id', 'gt(all)', '{1,2}').order('id'), ['Chloe']],
    [fixture.db.from('people').select('name').filter('name', 'match(any)', '{^B,e$}').order('id'), ['Brian', 'Chloe']],
    [fixture.db.from('people').select('name').or('name.like(any).{C*,Z*},id.eq.1').order('id'), ['Ada', 'Chloe']],
  ];
  for (const [query, names] of cases) {
    const { data, error } = await query;
    assert.equal(error, null, error?.message);
    assert.deepEqual(data.map((r) => r.name), names);
  }
  for (const bad of ['name=like(any).A*', 'name=neq(any).{a}', 'name=like(some).{a}']) {
    const response = await get(`people?${bad}`);
    assert.equal(response.status, 400, bad);
    assert.equal((await response.json()).code, 'PGRST100', bad);
  }
});

test('a bare count in an embedding counts the embedded rows', async () => {
  const { data, error } = await fixture.db.from('people').select('name, devices(count)').order('id');
  assert.equal(error, null, error?.message);
  assert.deepEqual(data, [
    { name: 'Ada', devices: [{ count: 2 }] },
    { name: 'Brian', devices: [{ count: 1 }] },
    { name: 'Chloe', devices: [{ count: 1 }] },
  ]);
  const filtered = await fixture.db.from('people').select('name, devices(total:count)').eq('devices.status', 'OFFLINE').eq('id', 1);
  assert.equal(filtered.error, null, filtered.error?.message);
  assert.deepEqual(filtered.data, [{ name: 'Ada', devices: [{ total: 1 }] }]);
});

test('an embedding named by the constraint of a key pointing here answers the rows holding it', async () => {
  const { data, error } = await fixture.db.from('people')
    .select('name, first_of:friendships_first_person_fkey(id), second_of:friendships_second_person_fkey(id)').order('id');
  assert.equal(error, null, error?.message);
  assert.deepEqual(data, [
    { name: 'Ada', first_of: [{ id: 1 }], second_of: [] },
    { name: 'Brian', first_of: [{ id: 2 }], second_of: [{ id: 1 }] },
    { name: 'Chloe', first_of: [], second_of: [{ id: 2 }] },
  ]);
});

test('counts: one value counts as one, a page of fewer rows than counted is partial content, planned counts come from the planner', async () => {
  const grp = await scratchGroup(fixture.db);
  const scalar = await fixture.db.rpc('scratch_count', { p_grp: grp }, { count: 'exact' });
  assert.equal(scalar.error, null, scalar.error?.message);
  assert.equal(scalar.data, 3);
  assert.equal(scalar.count, 1);

  const exact = await fixture.db.from('people').select('id', { count: 'exact' }).order('id').limit(2);
  assert.equal(exact.status, 206);
  assert.equal(exact.count, 3);
  assert.deepEqual(exact.data, [{ id: 1 }, { id: 2 }]);
  const whole = await fixture.db.from('people').select('id', { count: 'exact' });
  assert.equal(whole.status, 200);

  const planned = await get('people?select=id&limit=1', { prefer: 'count=planned' });
  assert.equal(planned.status, 206);
  assert.equal(planned.headers.get('preference-applied'), 'count=planned');
  const [range, total] = planned.headers.get('content-range').split('/');
  assert.equal(range, '0-0');
  assert.ok(Number.isInteger(Number(total)) && Number(total) > 1, total);

  // Without a row cap an estimate is the larger of the exact count and the planner's estimate.
  const estimated = await fixture.db.from('people').select('id', { count: 'estimated' }).limit(1);
  assert.equal(estimated.status, 206);
  const plannedTotal = Number(total);
  assert.equal(estimated.count, Math.max(3, plannedTotal));
  const estimatedHead = await fixture.db.from('people').select('*', { head: true, count: 'estimated' });
  assert.equal(estimatedHead.count, Math.max(3, plannedTotal));
  assert.equal(estimatedHead.status, plannedTotal > 3 ? 206 : 200);

  const calls = await fixture.db.rpc('devices_of', { p_person: null }, { count: 'exact' }).select('id').limit(2);
  assert.equal(calls.status, 206);
  assert.equal(calls.count, 4);
});

test('the single-object refusal and the ambiguous embedding answer in the dialect\'s words', async () => {
  const single = await fixture.db.from('people').select('id').single();
  assert.equal(single.status, 406);
  assert.deepEqual(single.error, {
    code: 'PGRST116', message: 'Cannot coerce the result to a single JSON object', details: 'The result contains 3 rows', hint: null,
  });

  const ambiguous = await fixture.db.from('people').select('friendships(id)');
  assert.equal(ambiguous.status, 300);
  assert.deepEqual(ambiguous.error.details.map((d) => d.relationship), [
    'friendships_first_person_fkey using people(id) and friendships(first_person)',
    'friendships_second_person_fkey using people(id) and friendships(second_person)',
  ]);
});

test('CSV fields are quoted as PostgreSQL writes a row: empty text, separators, parentheses, quotes, backslashes and spaces', async () => {
  const grp = await scratchGroup(fixture.db, 0);
  const labels = ['plain', '', 'two words', '[1,5)', 'say "hi"', 'back\\slash', null];
  const rows = labels.map((label, i) => ({ id: `${grp}-${i}`, grp, label }));
  assert.equal((await fixture.db.from('scratch').insert(rows)).error, null);
  const { data, error } = await fixture.db.from('scratch').select('label').eq('grp', grp).order('id').csv();
  assert.equal(error, null);
  assert.equal(data, 'label\nplain\n""\n"two words"\n"[1,5)"\n"say ""hi"""\n"back\\\\slash"\n');

  // JSON values as PostgreSQL writes jsonb: a space after each colon and comma.
  const specs = await fixture.db.from('devices').select('id, specs').in('id', [1, 4]).order('id').csv();
  assert.equal(specs.error, null);
  assert.equal(specs.data, 'id,specs\n1,"{""size"": {""inputs"": 32}, ""brand"": ""Yamaha""}"\n4,');
});

test('with plans enabled a request answers its query plan, as text or JSON, and changes nothing', async () => {
  const server = await startFixtureServer(undefined, { TOURVANE_DB_PLAN_ENABLED: 'true' });
  try {
    const db = server.client();
    const text = await db.from('people').select('id, devices(id)').eq('name', 'Ada').explain();
    assert.equal(text.error, null, text.error?.message);
    assert.equal(typeof text.data, 'string');
    assert.match(text.data, /people/);

    const plan = await db.from('people').select('id').eq('name', 'Ada').explain({ format: 'json', analyze: true, verbose: true });
    assert.equal(plan.error, null, plan.error?.message);
    assert.ok(Array.isArray(plan.data) && plan.data[0].Plan, JSON.stringify(plan.data));
    assert.ok('Actual Rows' in plan.data[0].Plan, 'analyze ran the statement');

    const grp = await scratchGroup(db);
    const write = await db.from('scratch').delete().eq('grp', grp).explain({ analyze: true, format: 'json' });
    assert.equal(write.error, null, write.error?.message);
    const { data: left } = await db.from('scratch').select('id').eq('grp', grp);
    assert.equal(left.length, 3, 'an analyzed delete is rolled back');
  } finally {
    await server.stop();
  }
});

test('a view of one table embeds and is embedded through the keys of the table it reads', async () => {
  const fromView = await fixture.db.from('device_list').select('id, people(name)').order('id').limit(2);
  assert.equal(fromView.error, null, fromView.error?.message);
  assert.deepEqual(fromView.data, [{ id: 1, people: { name: 'Ada' } }, { id: 2, people: { name: 'Ada' } }]);

  const ofView = await fixture.db.from('people').select('name, device_list(status)').eq('id', 2);
  assert.equal(ofView.error, null, ofView.error?.message);
  assert.deepEqual(ofView.data, [{ name: 'Brian', device_list: [{ status: 'REPAIR' }] }]);

  const toView = await fixture.db.from('devices').select('id, people_view(name)').eq('id', 3);
  assert.equal(toView.error, null, toView.error?.message);
  assert.deepEqual(toView.data, [{ id: 3, people_view: { name: 'Brian' } }]);

  // The table's own key still answers the table's embedding alone.
  const table = await fixture.db.from('devices').select('id, person_id(name)').eq('id', 3);
  assert.equal(table.error, null, table.error?.message);
  assert.deepEqual(table.data, [{ id: 3, person_id: { name: 'Brian' } }]);
});

test('a computed field answers at the top level and inside an embedding', async () => {
  const top = await fixture.db.from('people').select('name, initial').order('id');
  assert.equal(top.error, null, top.error?.message);
  assert.deepEqual(top.data.map((r) => r.initial), ['A', 'B', 'C']);
  const embedded = await fixture.db.from('devices').select('id, people(name, first:initial)').eq('id', 4);
  assert.equal(embedded.error, null, embedded.error?.message);
  assert.deepEqual(embedded.data, [{ id: 4, people: { name: 'Chloe', first: 'C' } }]);
});

test('a function of a row answering rows of a table embeds like one: a set as an array, at most one row as an object or null, one row as it comes', async () => {
  const cases = [
    [fixture.db.from('people').select('name, devices:owned_devices(id, status)').order('id'), [
      { name: 'Ada', devices: [{ id: 1, status: 'ONLINE' }, { id: 2, status: 'OFFLINE' }] },
      { name: 'Brian', devices: [{ id: 3, status: 'REPAIR' }] },
      { name: 'Chloe', devices: [{ id: 4, status: 'OFFLINE' }] },
    ]],
    [fixture.db.from('people').select('name, owned_devices(id)').eq('owned_devices.status', 'OFFLINE').order('id'), [
      { name: 'Ada', owned_devices: [{ id: 2 }] }, { name: 'Brian', owned_devices: [] }, { name: 'Chloe', owned_devices: [{ id: 4 }] },
    ]],
    [fixture.db.from('people').select('name, owned_devices!inner(id)').eq('owned_devices.status', 'REPAIR'), [
      { name: 'Brian', owned_devices: [{ id: 3 }] },
    ]],
    [fixture.db.from('people').select('name, passport:passport_row(number)').order('id'), [
      { name: 'Ada', passport: { number: 'P-100' } }, { name: 'Brian', passport: { number: 'P-200' } }, { name: 'Chloe', passport: null },
    ]],
    [fixture.db.from('people').select('name, passport_of(*)').eq('id', 3), [
      { name: 'Chloe', passport_of: { person_id: null, number: null } },
    ]],
    // One name, two functions told apart by the row they take.
    [fixture.db.from('devices').select('id, holder(name)').eq('id', 3), [{ id: 3, holder: { name: 'Brian' } }]],
    [fixture.db.from('passports').select('number, holder(name)').order('person_id'), [
      { number: 'P-100', holder: { name: 'Ada' } }, { number: 'P-200', holder: { name: 'Brian' } },
    ]],
  ];
  for (const [query, expected] of cases) {
    const { data, error } = await query;
    assert.equal(error, null, error?.message);
    assert.deepEqual(data, expected);
  }
});

test('a plan of a media type not answered, or with an option EXPLAIN does not take, is refused', async () => {
  const server = await startFixtureServer(undefined, { TOURVANE_DB_PLAN_ENABLED: 'true' });
  try {
    const plan = (accept) => fetch(`${server.url}/rest/v1/people?select=id`, { headers: { ...server.headers, 'accept-profile': 'rest_fixtures', accept } });
    for (const accept of ['application/vnd.pgrst.plan+json; for="application/geo+json"', 'application/vnd.pgrst.plan+text; options=analyze|nonsense']) {
      const response = await plan(accept);
      assert.equal(response.status, 406, accept);
      assert.equal((await response.json()).code, 'PGRST107', accept);
    }
    assert.equal((await plan('application/vnd.pgrst.plan+json; for="text/csv"; options=verbose;')).status, 200);
  } finally {
    await server.stop();
  }
});

test('an insert answering headers only says where its row is', async () => {
  const grp = `h-${Date.now()}`;
  const response = await fetch(`${fixture.server.url}/rest/v1/scratch`, {
    method: 'POST',
    headers: { ...fixture.server.headers, 'content-profile': 'rest_fixtures', 'content-type': 'application/json', prefer: 'return=headers-only' },
    body: JSON.stringify({ id: `${grp} 0`, grp }),
  });
  assert.equal(response.status, 201);
  assert.equal(response.headers.get('location'), `/scratch?id=eq.${encodeURIComponent(`${grp} 0`)}`);
  assert.equal(await response.text(), '');
});
