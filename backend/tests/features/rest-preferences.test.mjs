// Prefer: tx=rollback, max-affected with handling=strict, strict handling
// of preferences this server does not implement, missing=default, and what
// Preference-Applied names.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { useFixtureServer } from './support/fixtureServer.mjs';
import { scratchGroup } from './support/scratch.mjs';

const fixture = useFixtureServer(before, after);

const group = (size) => scratchGroup(fixture.db, size);
const labels = async (grp) => (await fixture.db.from('scratch').select('label').eq('grp', grp).order('id')).data.map((r) => r.label);

const write = (method, query, prefer, body) => fetch(`${fixture.server.url}/rest/v1/scratch?${query}`, {
  method,
  headers: { ...fixture.server.headers, 'content-profile': 'rest_fixtures', 'content-type': 'application/json', prefer },
  body: body && JSON.stringify(body),
});

test('tx=rollback answers the write as if done, says so, and keeps nothing', async () => {
  const grp = `g-${randomUUID()}`;
  const insert = await write('POST', 'select=id,label', 'return=representation, tx=rollback', { id: `${grp}-x`, grp, label: 'kept?' });
  assert.equal(insert.status, 201);
  assert.deepEqual(await insert.json(), [{ id: `${grp}-x`, label: 'kept?' }]);
  assert.match(insert.headers.get('preference-applied'), /tx=rollback/);
  assert.deepEqual(await labels(grp), []);

  const existing = await group(2);
  const update = await write('PATCH', `grp=eq.${existing}`, 'tx=rollback', { label: 'new' });
  assert.equal(update.status, 204);
  assert.deepEqual(await labels(existing), ['old', 'old']);
  const commit = await write('PATCH', `grp=eq.${existing}`, 'tx=commit', { label: 'new' });
  assert.match(commit.headers.get('preference-applied'), /tx=commit/);
  assert.deepEqual(await labels(existing), ['new', 'new']);
});

test('max-affected with handling=strict refuses and rolls back a write over the cap', async () => {
  const grp = await group(3);
  const capped = await fixture.db.from('scratch').delete().eq('grp', grp).maxAffected(2);
  assert.equal(capped.status, 400);
  assert.equal(capped.error.code, 'PGRST124');
  assert.equal(capped.error.details, 'The query affects 3 rows');
  assert.deepEqual(await labels(grp), ['old', 'old', 'old']);

  const update = await write('PATCH', `grp=eq.${grp}`, 'handling=strict, max-affected=1', { label: 'x' });
  assert.equal(update.status, 400);
  assert.equal((await update.json()).code, 'PGRST124');
  assert.deepEqual(await labels(grp), ['old', 'old', 'old']);

  const within = await fixture.db.from('scratch').delete().eq('grp', grp).maxAffected(3);
  assert.equal(within.error, null);
  assert.deepEqual(await labels(grp), []);
});

test('handling=strict refuses a preference the server does not implement; lenient ignores it', async () => {
  const grp = await group(1);
  const strict = await write('PATCH', `grp=eq.${grp}`, 'handling=strict, timezone=Europe/Paris, params=single-object', { label: 'x' });
  assert.equal(strict.status, 400);
  const body = await strict.json();
  assert.equal(body.code, 'PGRST122');
  assert.equal(body.details, 'Invalid preferences: timezone=Europe/Paris, params=single-object');
  assert.deepEqual(await labels(grp), ['old']);
  const lenient = await write('PATCH', `grp=eq.${grp}`, 'handling=lenient, timezone=Europe/Paris', { label: 'y' });
  assert.equal(lenient.status, 204);
  assert.deepEqual(await labels(grp), ['y']);
});

test('missing=default: identity, generated and volatile defaults are the server\'s own, row by row', async () => {
  const batch = `b-${randomUUID()}`;
  const given = 900000000 + Math.floor(Math.random() * 1000000);
  const { data, error } = await fixture.db.from('tickets')
    .insert([{ id: given, batch, seat: 1 }, { batch, seat: 2 }, { batch }], { defaultToNull: false })
    .select('id, seat, label, token');
  assert.equal(error, null, error?.message);
  assert.equal(data[0].id, given);
  assert.equal(typeof data[1].id, 'number');
  assert.notEqual(data[1].id, data[2].id);
  assert.deepEqual(data.map((r) => r.label), [`${batch}/1`, `${batch}/2`, `${batch}/-`]);
  assert.equal(new Set(data.map((r) => r.token)).size, 3, 'each row draws its own default');

  // A column listed in columns= that no object carries takes its default, generated ones too.
  const listed = await fetch(`${fixture.server.url}/rest/v1/tickets?columns=batch,seat,label,token&select=seat,label`, {
    method: 'POST',
    headers: { ...fixture.server.headers, 'content-profile': 'rest_fixtures', 'content-type': 'application/json', prefer: 'missing=default, return=representation' },
    body: JSON.stringify([{ batch, seat: 5 }, { batch, seat: 6 }]),
  });
  assert.equal(listed.status, 201);
  assert.deepEqual(await listed.json(), [{ seat: 5, label: `${batch}/5` }, { seat: 6, label: `${batch}/6` }]);
  assert.equal(listed.headers.get('preference-applied'), 'return=representation, missing=default');
});

test('missing=default draws every inserted column\'s default for every row, given or not, as the dialect does', async () => {
  const batch = `s-${randomUUID()}`;
  const given = () => 800000000 + Math.floor(Math.random() * 100000000);
  const insert = async (rows) => {
    const { data, error } = await fixture.db.from('tickets').insert(rows, { defaultToNull: false }).select('id');
    assert.equal(error, null, error?.message);
    return data.map((r) => r.id);
  };
  const [first] = await insert([{ batch }]);
  // The first row gives its id, yet the identity's sequence advances for it too.
  const [, second] = await insert([{ id: given(), batch }, { batch }]);
  assert.equal(second, first + 2);
  // Every row giving the id: each still draws one.
  await insert([{ id: given(), batch }, { id: given(), batch }]);
  const [third] = await insert([{ batch }]);
  assert.equal(third, second + 3);
});

test('Preference-Applied names only what the kind of request honoured', async () => {
  const grp = await group(1);
  const all = 'return=representation, count=exact, resolution=merge-duplicates, missing=default, handling=strict, max-affected=5';
  const cases = [
    ['a read', 'GET', `grp=eq.${grp}`, all, undefined, 'count=exact, handling=strict'],
    ['an update', 'PATCH', `grp=eq.${grp}`, all, { label: 'u' }, 'return=representation, count=exact, handling=strict, max-affected=5'],
    ['a delete', 'DELETE', 'grp=eq.none', 'resolution=ignore-duplicates, missing=default', undefined, 'return=minimal'],
    ['an insert', 'POST', '', all, { id: `${grp}-new`, grp }, 'return=representation, count=exact, resolution=merge-duplicates, missing=default, handling=strict'],
  ];
  for (const [label, method, query, prefer, body, applied] of cases) {
    const response = method === 'GET'
      ? await fetch(`${fixture.server.url}/rest/v1/scratch?${query}`, { headers: { ...fixture.server.headers, 'accept-profile': 'rest_fixtures', prefer } })
      : await write(method, query, prefer, body);
    assert.ok(response.ok, `${label}: ${response.status}`);
    assert.equal(response.headers.get('preference-applied'), applied, label);
  }
});
