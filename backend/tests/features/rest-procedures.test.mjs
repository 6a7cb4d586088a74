// Remote procedures that answer rows are selected, filtered, ordered, paged
// and counted like tables; procedures answering plain values refuse what
// cannot apply to them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { useFixtureServer } from './support/fixtureServer.mjs';

const fixture = useFixtureServer(before, after);

const ids = (data) => data.map((r) => r.id);

test('filters, select, order, limit, offset and counts apply to a set-returning procedure', async () => {
  const cases = [
    ['a filter', () => fixture.db.rpc('devices_of', { p_person: null }).neq('status', 'ONLINE'), [2, 3, 4]],
    ['select and order', () => fixture.db.rpc('devices_of', { p_person: null }).select('id').order('id', { ascending: false }), [4, 3, 2, 1]],
    ['limit and offset', () => fixture.db.rpc('devices_of', { p_person: null }).order('id').range(1, 2), [2, 3]],
    ['a logic tree', () => fixture.db.rpc('devices_of', { p_person: null }).or('status.eq.REPAIR,id.eq.1').order('id'), [1, 3]],
    ['an array operator', () => fixture.db.rpc('devices_of', { p_person: 1 }).contains('tags', ['light']), [2]],
    ['a read through GET', () => fixture.db.rpc('devices_of', { p_person: 1 }, { get: true }).eq('status', 'OFFLINE'), [2]],
    ['named columns', () => fixture.db.rpc('device_summaries').in('status', ['REPAIR', 'ONLINE']).order('id'), [1, 3]],
  ];
  for (const [label, run, expected] of cases) {
    const { data, error } = await run();
    assert.equal(error, null, `${label}: ${error?.message}`);
    assert.deepEqual(ids(data), expected, label);
  }
  const selected = await fixture.db.rpc('devices_of', { p_person: 2 }).select('status, person:people(name)');
  assert.deepEqual(selected.data, [{ status: 'REPAIR', person: { name: 'Brian' } }]);
  const counted = await fixture.db.rpc('devices_of', { p_person: null }, { count: 'exact' }).neq('status', 'ONLINE').range(0, 0);
  assert.equal(counted.count, 3);
  assert.equal(counted.data.length, 1);
  const raw = await fetch(`${fixture.server.url}/rest/v1/rpc/devices_of?status=neq.ONLINE&order=id`, {
    method: 'POST',
    headers: { ...fixture.server.headers, 'content-profile': 'rest_fixtures', 'content-type': 'application/json', range: '1-1', prefer: 'count=exact' },
    body: JSON.stringify({ p_person: null }),
  });
  assert.deepEqual(ids(await raw.json()), [3]);
  assert.equal(raw.headers.get('content-range'), '1-1/3');
});

test('timestamps of procedure rows come in the client form, and a single row is an object', async () => {
  const { data } = await fixture.db.rpc('device_summaries').eq('id', 1);
  assert.deepEqual(data, [{ id: 1, status: 'ONLINE', seen_at: '2026-01-01T10:00:00.000Z' }]);
  const single = await fixture.db.rpc('device_summaries').eq('id', 3).single();
  assert.deepEqual(single.data, { id: 3, status: 'REPAIR', seen_at: '2026-01-03T10:00:00.000Z' });
  const one = await fixture.db.rpc('first_device').select('id, status');
  assert.deepEqual(one.data, { id: 1, status: 'ONLINE' });
  const none = await fixture.db.rpc('first_device').select('id').eq('status', 'nope');
  assert.equal(none.data, null);
});

test('plain values page but refuse filters and select', async () => {
  const paged = await fixture.db.rpc('device_statuses').range(1, 2);
  assert.deepEqual(paged.data, ['OFFLINE', 'REPAIR']);
  const filtered = await fixture.db.rpc('device_statuses').eq('status', 'ONLINE');
  assert.equal(filtered.status, 400);
  assert.equal(filtered.error.code, 'PGRST100');
  assert.match(filtered.error.message, /device_statuses/);
});

test('a writing procedure honours tx=rollback and max-affected with handling=strict', async () => {
  const grp = `g-${randomUUID()}`;
  await fixture.db.from('scratch').insert([0, 1, 2].map((i) => ({ id: `${grp}-${i}`, grp, label: 'old' })));
  const call = (prefer) => fetch(`${fixture.server.url}/rest/v1/rpc/relabel_scratch`, {
    method: 'POST',
    headers: { ...fixture.server.headers, 'content-profile': 'rest_fixtures', 'content-type': 'application/json', prefer },
    body: JSON.stringify({ p_grp: grp, p_label: 'new' }),
  });
  const labels = async () => (await fixture.db.from('scratch').select('label').eq('grp', grp)).data.map((r) => r.label);
  const capped = await call('handling=strict, max-affected=2');
  assert.equal(capped.status, 400);
  assert.equal((await capped.json()).code, 'PGRST124');
  assert.deepEqual(await labels(), ['old', 'old', 'old']);
  const rolledBack = await call('tx=rollback');
  assert.equal(rolledBack.status, 200);
  assert.equal((await rolledBack.json()).length, 3);
  assert.equal(rolledBack.headers.get('preference-applied'), 'tx=rollback');
  assert.deepEqual(await labels(), ['old', 'old', 'old']);
  const done = await call('handling=strict, max-affected=3');
  assert.equal(done.status, 200);
  assert.deepEqual(await labels(), ['new', 'new', 'new']);
});

test('return=minimal on a call runs it and answers no body; Preference-Applied names only what was honoured', async () => {
  const grp = `g-${randomUUID()}`;
  await fixture.db.from('scratch').insert([0, 1, 2].map((i) => ({ id: `${grp}-${i}`, grp, label: 'old' })));
  const call = (prefer, label) => fetch(`${fixture.server.url}/rest/v1/rpc/relabel_scratch`, {
    method: 'POST',
    headers: { ...fixture.server.headers, 'content-profile': 'rest_fixtures', 'content-type': 'application/json', prefer },
    body: JSON.stringify({ p_grp: grp, p_label: label }),
  });
  const labels = async () => (await fixture.db.from('scratch').select('label').eq('grp', grp)).data.map((r) => r.label);
  const cases = [
    ['minimal', 'return=minimal', 204, '', 'return=minimal'],
    ['minimal with a count, as the client sends a head call', 'count=exact,return=minimal', 204, '', 'return=minimal, count=exact'],
    ['representation', 'return=representation', 200, 3, 'return=representation'],
    ['headers only, which a call cannot honour', 'return=headers-only', 200, 3, null],
  ];
  for (const [label, prefer, status, body, applied] of cases) {
    const response = await call(prefer, label);
    assert.equal(response.status, status, label);
    const text = await response.text();
    if (body === '') assert.equal(text, '', label);
    else assert.equal(JSON.parse(text).length, body, label);
    assert.equal(response.headers.get('preference-applied'), applied, label);
    assert.deepEqual(await labels(), [label, label, label], label);
  }
  const counted = await call('count=exact,return=minimal', 'counted');
  assert.match(counted.headers.get('content-range'), /\/3$/);
  const strict = await call('handling=strict, return=headers-only', 'refused');
  assert.equal(strict.status, 400);
  assert.equal((await strict.json()).code, 'PGRST122');
  assert.deepEqual(await labels(), ['counted', 'counted', 'counted']);
});

test('functions sharing one name are told apart by the argument names a call gives', async () => {
  const db = fixture.db;
  const cases = [
    ['no arguments', () => db.rpc('pick_one'), 'none'],
    ['a', () => db.rpc('pick_one', { a: 'x' }), 'a:x'],
    ['b', () => db.rpc('pick_one', { b: 2 }), 'b:2'],
    ['b through GET', () => db.rpc('pick_one', { b: 3 }, { get: true }), 'b:3'],
    ['a default left out', () => db.rpc('pick_one', { p_person: 1 }).select('id'), [{ id: 1 }, { id: 2 }]],
    ['the default given', () => db.rpc('pick_one', { p_person: 1, p_status: 'OFFLINE' }).select('id'), [{ id: 2 }]],
    // On GET a value that reads as a filter filters the rows; the rest are the arguments.
    ['GET with a filter', () => db.rpc('pick_one', { p_person: 1 }, { get: true }).eq('status', 'ONLINE').select('id'), [{ id: 1 }]],
    ['a JSON body to a named parameter', () => db.rpc('echo_body', { named: 'n' }), { named: 'n' }],
    ['a JSON body whole to one unnamed parameter', () => db.rpc('echo_body', { x: 1, y: [2] }), { x: 1, y: [2] }],
    ['the empty key to one unnamed parameter, the body whole', () => db.rpc('defaulted', { '': 'y' }), '{"":"y"}'],
  ];
  for (const [label, run, expected] of cases) {
    const { data, error, status } = await run();
    assert.equal(error, null, `${label}: ${error?.message}`);
    assert.equal(status, 200, label);
    assert.deepEqual(data, expected, label);
  }
});

test('a call no function takes answers 404 with a close name, one several take 300 naming them', async () => {
  const db = fixture.db;
  const cases = [
    ['unknown names', () => db.rpc('pick_one', { a: 'x', p_person: 1 }), 404, 'PGRST202',
      'Could not find the function rest_fixtures.pick_one(a, p_person) in the schema cache',
      'Searched for the function rest_fixtures.pick_one with parameters a, p_person or with a single unnamed json/jsonb parameter, but no matches were found in the schema cache.',
      'Perhaps you meant to call the function rest_fixtures.pick_one(p_person, p_status)'],
    ['a misspelt name', () => db.rpc('pick_onw'), 404, 'PGRST202',
      'Could not find the function rest_fixtures.pick_onw without parameters in the schema cache',
      'Searched for the function rest_fixtures.pick_onw without parameters or with a single unnamed json/jsonb parameter, but no matches were found in the schema cache.',
      'Perhaps you meant to call the function rest_fixtures.pick_one'],
    ['through GET', () => db.rpc('pick_one', { c: 1 }, { get: true }), 404, 'PGRST202',
      'Could not find the function rest_fixtures.pick_one(c) in the schema cache',
      'Searched for the function rest_fixtures.pick_one with parameter c, but no matches were found in the schema cache.',
      null],
    // Only bodies are passed unnamed: an integer one is never called (the hint is whichever name is closest).
    ['an unnamed parameter no body can be', () => db.rpc('twice_unnamed', { '': 1 }), 404, 'PGRST202',
      'Could not find the function rest_fixtures.twice_unnamed() in the schema cache',
      'Searched for the function rest_fixtures.twice_unnamed with parameter  or with a single unnamed json/jsonb parameter, but no matches were found in the schema cache.',
      undefined],
    ['two taking the same name', () => db.rpc('undecided', { a: 'x' }), 300, 'PGRST203',
      'Could not choose the best candidate function between: rest_fixtures.undecided(a => integer), rest_fixtures.undecided(a => text)',
      null,
      'Try renaming the parameters or the function itself in the database so function overloading can be resolved'],
    ['none and a default both fitting', () => db.rpc('defaulted'), 300, 'PGRST203',
      'Could not choose the best candidate function between: rest_fixtures.defaulted(), rest_fixtures.defaulted( => text)',
      null,
      'Try renaming the parameters or the function itself in the database so function overloading can be resolved'],
  ];
  for (const [label, run, status, code, message, details, hint] of cases) {
    const { data, error, status: got } = await run();
    assert.equal(data, null, label);
    assert.equal(got, status, label);
    assert.deepEqual({ code: error.code, message: error.message, details: error.details },
      { code, message, details }, label);
    if (hint !== undefined) assert.equal(error.hint, hint, label);
  }
});

test('a raw body is the whole argument of one unnamed text, xml or bytea parameter, by its media type', async () => {
  const call = (name, type, body) => fetch(`${fixture.server.url}/rest/v1/rpc/${name}`, {
    method: 'POST',
    headers: { ...fixture.server.headers, 'content-profile': 'rest_fixtures', 'content-type': type },
    body,
  });
  const cases = [
    ['text', 'shout', 'text/plain; charset=utf-8', 'quiet, please', 200, 'QUIET, PLEASE'],
    ['xml', 'xml_root', 'text/xml', '<rider><item>desk</item></rider>', 200, 'rider'],
    ['text as xml', 'shout', 'text/xml', '<a/>', 200, '<A/>'],
    ['bytes', 'byte_sum', 'application/octet-stream', new Uint8Array([0, 1, 254, 255]), 200, 510],
  ];
  for (const [label, name, type, body, status, expected] of cases) {
    const response = await call(name, type, body);
    assert.equal(response.status, status, label);
    assert.deepEqual(await response.json(), expected, label);
  }
  const wrongType = await call('byte_sum', 'text/plain', 'abc');
  assert.equal(wrongType.status, 404);
  assert.deepEqual(await wrongType.json(), {
    code: 'PGRST202',
    message: 'Could not find the function rest_fixtures.byte_sum in the schema cache',
    details: 'Searched for the function rest_fixtures.byte_sum with a single unnamed text parameter, but no matches were found in the schema cache.',
    // The name exists: its functions' argument lists are compared, and "()" is the one given.
    hint: 'Perhaps you meant to call the function rest_fixtures.byte_sum()',
  });
  const nulByte = await call('shout', 'text/plain', new Uint8Array([97, 0, 98]));
  assert.equal(nulByte.status, 400);
  assert.equal((await nulByte.json()).code, '22021');
});
