// Text in the database cannot hold a NUL character, and a value holding one
// must never reach it cut short (naming other rows than the caller's). Every
// route refuses such a request with a 400 saying so, and nothing is written:
// in a filter, a query argument, a JSON body's string, a path, a header.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { signedInUser } from './support/backend.mjs';
import { useFixtureServer } from './support/fixtureServer.mjs';
import { rawRequest, headWith } from './support/hostileClients.mjs';
import { scratchGroup, scratchRows } from './support/scratch.mjs';

const fixture = useFixtureServer(before, after);
const untouched = ['0:old', '1:old', '2:old'];

const rest = (method, path, { key = fixture.server.headers, body, type = 'application/json' } = {}) =>
  fetch(`${fixture.server.url}/rest/v1/${path}`, {
    method,
    headers: { ...key, 'accept-profile': 'rest_fixtures', 'content-profile': 'rest_fixtures', 'content-type': type },
    body,
  });

test('a NUL in a filter, a procedure argument or a JSON string is refused, and no row is read or written', async () => {
  const grp = await scratchGroup(fixture.db);
  const anonymous = { apikey: fixture.server.publicKey };
  const cases = [
    ['a filter of a delete (supabase-js)', () => fixture.db.from('scratch').delete().eq('grp', grp).eq('label', 'old\u0000 but not old')],
    ['a filter of an update (supabase-js)', () => fixture.db.from('scratch').update({ label: 'new' }).eq('grp', `${grp}\u0000`)],
    ['a JSON argument of a procedure', () => fixture.db.rpc('relabel_scratch', { p_grp: `${grp}\u0000 nothing else`, p_label: 'new' })],
    ['a query argument of a procedure', () => rest('GET', `rpc/scratch_count?p_grp=${grp}%00x`)],
    ['an anonymous read by id', () => rest('GET', `scratch?id=eq.${grp}-0%00junk`, { key: anonymous })],
    ['a key of a JSON body', () => rest('POST', 'scratch', { body: JSON.stringify({ id: `${grp}-5`, grp, 'label\u0000': 'x' }) })],
    ['a select list', () => rest('GET', `scratch?grp=eq.${grp}&select=id,label%00`)],
  ];
  for (const [label, run] of cases) {
    const answer = await run();
    const [status, body] = answer instanceof Response ? [answer.status, await answer.json()] : [answer.status, answer.error];
    assert.equal(status, 400, label);
    assert.equal(body.code, '22021', label);
    assert.match(body.message, /NUL/, label);
    assert.deepEqual(await scratchRows(fixture.db, grp), untouched, label);
  }
});

test('auth, storage and functions refuse a NUL in a JSON string, a path or a header alike', async () => {
  const user = await signedInUser('nul');
  const url = fixture.server.url;
  const bearer = { apikey: fixture.server.publicKey, authorization: `Bearer ${user.session.access_token}` };
  const json = { ...bearer, 'content-type': 'application/json' };

  // The e-mail address cut at the NUL would be the user's own.
  const signIn = await fetch(`${url}/auth/v1/token?grant_type=password`, {
    method: 'POST', headers: json, body: JSON.stringify({ email: `${user.email}\u0000@elsewhere.test`, password: user.password }),
  });
  assert.equal(signIn.status, 400);
  assert.equal((await signIn.json()).error_code, 'validation_failed');

  // An object named past the NUL would be stored under the name before it.
  const upload = await fetch(`${url}/storage/v1/object/uploads/${user.id}/nul-note.txt%00.exe`, {
    method: 'POST', headers: { ...bearer, 'content-type': 'text/plain' }, body: 'x',
  });
  assert.equal(upload.status, 400);
  assert.match((await upload.json()).message, /NUL/);
  const listed = await user.client.storage.from('uploads').list(user.id);
  assert.equal(listed.error, null);
  assert.deepEqual(listed.data.filter((o) => o.name.startsWith('nul-note')), []);

  const invoked = await fetch(`${url}/functions/v1/calendar-feed-token`, {
    method: 'POST', headers: json, body: '{"revoke": "\\u0000"}',
  });
  assert.equal(invoked.status, 400);
  assert.match((await invoked.json()).message, /NUL/);

  // An escaped backslash before "u0000" is no NUL.
  const escaped = await fetch(`${url}/rest/v1/rpc/scratch_count`, {
    method: 'POST', headers: { ...fixture.server.headers, 'content-type': 'application/json', 'content-profile': 'rest_fixtures' },
    body: '{"p_grp": "\\\\u0000"}',
  });
  assert.equal(escaped.status, 200);

  const header = await rawRequest(url, headWith(url, '/rest/v1/scratch?limit=1', [['apikey', fixture.server.publicKey], ['Accept-Profile', 'rest_fixtures\u0000x']]));
  assert.equal(header, 400);
});
