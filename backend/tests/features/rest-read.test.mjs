import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { backendUrl, publicKey, signedInUser, uid } from './support/backend.mjs';

let user;
let artistId;
const tours = [];

before(async () => {
  user = await signedInUser('reader');
  artistId = uid('artist');
  const artist = await user.client.from('artists').insert({ id: artistId, name: `Band ${artistId}`, owner_email: user.email });
  assert.equal(artist.error, null);
  const rows = [
    { name: 'Alpha, the (first)', created_at: '2026-01-01T00:00:00.000Z', organisation_id: null },
    { name: 'beta', created_at: '2026-02-01T00:00:00.500Z', organisation_id: 'o1' },
    { name: 'Gamma', created_at: '2026-03-01T12:34:56.789Z', organisation_id: 'o2' },
    { name: "O'Brien; DROP TABLE tours; --", created_at: '2026-04-01T23:59:59.999Z', organisation_id: null },
  ].map((r) => ({ id: uid('tour'), artist_id: artistId, updated_at: r.created_at, ...r }));
  const inserted = await user.client.from('tours').insert(rows);
  assert.equal(inserted.error, null);
  tours.push(...rows);
});

const names = (data) => data.map((r) => r.name);
const mine = () => user.client.from('tours').select('name').eq('artist_id', artistId).order('created_at');

test('filters and modifiers', async () => {
  const [alpha, beta, gamma, obrien] = tours.map((t) => t.name);
  const cases = [
    ['eq', (q) => q.eq('name', 'beta'), [beta]],
    ['eq with hostile text', (q) => q.eq('name', obrien), [obrien]],
    ['neq', (q) => q.neq('name', 'beta'), [alpha, gamma, obrien]],
    ['gt on a timestamp in the client form', (q) => q.gt('created_at', '2026-02-01T00:00:00.500Z'), [gamma, obrien]],
    ['gte', (q) => q.gte('created_at', '2026-02-01T00:00:00.500Z'), [beta, gamma, obrien]],
    ['lt', (q) => q.lt('created_at', '2026-02-01T00:00:00.500Z'), [alpha]],
    ['lte', (q) => q.lte('created_at', '2026-02-01T00:00:00.500Z'), [alpha, beta]],
    ['like', (q) => q.like('name', '%amm%'), [gamma]],
    ['ilike', (q) => q.ilike('name', 'ALPHA%'), [alpha]],
    ['is null', (q) => q.is('organisation_id', null), [alpha, obrien]],
    ['not is null', (q) => q.not('organisation_id', 'is', null), [beta, gamma]],
    ['in with reserved characters', (q) => q.in('name', [alpha, 'beta', 'nope']), [alpha, beta]],
    ['in with quotes and semicolons', (q) => q.in('name', [obrien]), [obrien]],
    ['empty in', (q) => q.in('name', []), []],
    ['not in', (q) => q.not('name', 'in', '(beta,Gamma)'), [alpha, obrien]],
    ['or', (q) => q.or('name.eq.beta,organisation_id.eq.o2'), [beta, gamma]],
    ['or with and', (q) => q.or('name.eq.beta,and(organisation_id.is.null,created_at.gt.2026-03-01T00:00:00.000Z)'), [beta, obrien]],
    ['or with quoted value', (q) => q.or(`name.eq."${alpha}",name.eq.Gamma`), [alpha, gamma]],
    ['limit', (q) => q.limit(2), [alpha, beta]],
    ['range', (q) => q.range(1, 2), [beta, gamma]],
  ];
  for (const [label, apply, expected] of cases) {
    const { data, error } = await apply(mine());
    assert.equal(error, null, label);
    assert.deepEqual(names(data), expected, label);
  }
});

test('ordering by several columns with nulls first or last', async () => {
  const base = () => user.client.from('tours').select('name').eq('artist_id', artistId);
  const nullsFirst = await base().order('organisation_id', { ascending: false, nullsFirst: true }).order('name');
  assert.deepEqual(names(nullsFirst.data), [tours[0].name, tours[3].name, 'Gamma', 'beta']);
  const nullsLast = await base().order('organisation_id', { ascending: true, nullsFirst: false }).order('created_at', { ascending: false });
  assert.deepEqual(names(nullsLast.data), ['beta', 'Gamma', tours[3].name, tours[0].name]);
});

test('exact counts come back in Content-Range', async () => {
  const { data, count, error } = await user.client.from('tours').select('name', { count: 'exact' }).eq('artist_id', artistId).order('name').range(0, 1);
  assert.equal(error, null);
  assert.equal(count, 4);
  assert.equal(data.length, 2);
  const head = await user.client.from('tours').select('*', { count: 'exact', head: true }).eq('artist_id', artistId);
  assert.equal(head.count, 4);
  const raw = await fetch(`${backendUrl}/rest/v1/tours?select=id&artist_id=eq.${artistId}&offset=1&limit=2`, {
    headers: { apikey: publicKey, authorization: `Bearer ${user.session.access_token}`, prefer: 'count=exact' },
  });
  assert.equal(raw.headers.get('content-range'), '1-2/4');
});

test('single object: one row, or 406 PGRST116', async () => {
  const one = await mine().eq('name', 'beta').single();
  assert.deepEqual(one.data, { name: 'beta' });
  const none = await mine().eq('name', 'nobody').single();
  assert.equal(none.status, 406);
  assert.equal(none.error.code, 'PGRST116');
  assert.equal(none.error.details, 'The result contains 0 rows');
  const many = await mine().single();
  assert.equal(many.error.code, 'PGRST116');
  assert.equal(many.error.details, 'The result contains 4 rows');
  const maybe = await mine().eq('name', 'nobody').maybeSingle();
  assert.equal(maybe.error, null);
  assert.equal(maybe.data, null);
});

test('column lists, aliases and embedding over foreign keys', async () => {
  const { data, error } = await user.client.from('tours').select('title:name, artists(name)').eq('name', 'Gamma').eq('artist_id', artistId);
  assert.equal(error, null);
  assert.deepEqual(data, [{ title: 'Gamma', artists: { name: `Band ${artistId}` } }]);
  const reverse = await user.client.from('artists').select('id, tours(name)').eq('id', artistId).single();
  assert.equal(reverse.data.tours.length, 4);
  const star = await user.client.from('tours').select('*, artists(*)').eq('name', 'beta').eq('artist_id', artistId).single();
  assert.equal(star.data.artists.owner_email, user.email);
  assert.equal(star.data.organisation_id, 'o1');
});

test('timestamps round-trip byte for byte', async () => {
  const { data } = await user.client.from('tours').select('id, created_at, updated_at').eq('artist_id', artistId);
  for (const row of data) {
    const sent = tours.find((t) => t.id === row.id);
    assert.equal(row.created_at, sent.created_at);
    assert.equal(row.updated_at, sent.updated_at);
  }
});

test('long in-lists (request lines over 256 KiB) are answered', async () => {
  const ids = Array.from({ length: 7000 }, () => uid('missing'));
  ids.push(tours[2].id);
  const { data, error } = await user.client.from('tours').select('name').in('id', ids);
  assert.equal(error, null);
  assert.deepEqual(names(data), ['Gamma']);
});

test('read errors keep the REST error shape', async () => {
  const cases = [
    [() => user.client.from('no_such_table').select('*'), 404, 'PGRST205', "Could not find the table 'public.no_such_table' in the schema cache"],
    [() => user.client.from('tours').select('nope'), 400, '42703', 'column tours.nope does not exist'],
    [() => user.client.from('tours').select('*').eq('nope', 1), 400, '42703', 'column tours.nope does not exist'],
    [() => user.client.from('tours').select('*, venues(*)'), 400, 'PGRST200', "Could not find a relationship between 'tours' and 'venues' in the schema cache"],
    [() => user.client.from('tours').select('*').filter('name', 'bogus', 'x'), 400, 'PGRST100', null],
    [() => user.client.from('tours').select('*').gt('created_at', 'not a time'), 400, '22007', null],
  ];
  for (const [run, status, code, message] of cases) {
    const { error, status: got } = await run();
    assert.equal(got, status, code);
    assert.equal(error.code, code);
    if (message) assert.equal(error.message, message);
    assert.ok('details' in error && 'hint' in error);
  }
});
