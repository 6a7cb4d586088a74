// Every request shape the front end sends through the REST client, and every
// shape the dialect lists as supported, answered with the status, code, media
// type and headers the client reads. Each case runs through the real client
// against a fresh group of rows; the raw answer is recorded beside it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useFixtureServer } from './support/fixtureServer.mjs';
import { scratchGroup, scratchRows } from './support/scratch.mjs';

const fixture = useFixtureServer(before, after);

let answered; // the raw answer of the client's last request
const recordingFetch = async (input, init) => {
  const response = await fetch(input, init);
  answered = { status: response.status, type: response.headers.get('content-type'), range: response.headers.get('content-range') };
  return response;
};

const JSON_TYPE = 'application/json; charset=utf-8';
const OBJECT_TYPE = 'application/vnd.pgrst.object+json; charset=utf-8';
const CSV_TYPE = 'text/csv; charset=utf-8';

const group = () => scratchGroup(fixture.db);
const rowsOf = (g) => scratchRows(fixture.db, g);
const untouched = ['0:old', '1:old', '2:old'];

// [label, request(db, g), expected: status, data (a value or a function of g), code, type, range, count, rows]
const reads = [
  ['filters and order', (db, g) => db.from('scratch').select('id, label').eq('grp', g).order('id', { ascending: false }),
    { status: 200, data: (g) => [2, 1, 0].map((i) => ({ id: `${g}-${i}`, label: 'old' })), type: JSON_TYPE, range: '0-2/*' }],
  ['a count with a range', (db, g) => db.from('scratch').select('id', { count: 'exact' }).eq('grp', g).order('id').range(1, 1),
    { status: 206, data: (g) => [{ id: `${g}-1` }], type: JSON_TYPE, range: '1-1/3', count: 3 }],
  ['a head request with a count', (db, g) => db.from('scratch').select('*', { count: 'exact', head: true }).eq('grp', g),
    { status: 200, data: null, count: 3 }],
  ['a limit', (db, g) => db.from('scratch').select('id').eq('grp', g).order('id', { ascending: false }).limit(1),
    { status: 200, data: (g) => [{ id: `${g}-2` }], range: '0-0/*' }],
  ['in, ilike, not is and gt', (db, g) => db.from('scratch').select('id').eq('grp', g).in('id', [`${g}-0`, `${g}-1`]).ilike('label', 'OLD').not('label', 'is', null).gt('id', `${g}-0`),
    { status: 200, data: (g) => [{ id: `${g}-1` }] }],
  ['is null', (db, g) => db.from('scratch').select('id').eq('grp', g).is('label', null), { status: 200, data: [] }],
  ['single', (db, g) => db.from('scratch').select('label').eq('id', `${g}-0`).single(), { status: 200, data: { label: 'old' }, type: OBJECT_TYPE }],
  ['single of no row', (db) => db.from('scratch').select('label').eq('id', 'none').single(), { status: 406, code: 'PGRST116', type: JSON_TYPE }],
  ['single of several rows', (db, g) => db.from('scratch').select('label').eq('grp', g).single(), { status: 406, code: 'PGRST116' }],
  ['maybeSingle of no row', (db) => db.from('scratch').select('label').eq('id', 'none').maybeSingle(), { status: 200, data: null }],
  ['maybeSingle of one row', (db, g) => db.from('scratch').select('label').eq('id', `${g}-1`).maybeSingle(), { status: 200, data: { label: 'old' } }],
  ['an embedding', (db) => db.from('people').select('name, passports(number)').eq('id', 1), { status: 200, data: [{ name: 'Ada', passports: { number: 'P-100' } }] }],
  ['CSV', (db, g) => db.from('scratch').select('id, label').eq('grp', g).order('id').limit(2).csv(),
    { status: 200, data: (g) => `id,label\n${g}-0,old\n${g}-1,old`, type: CSV_TYPE }],
  ['an unknown table', (db) => db.from('nowhere').select('*'), { status: 404, code: 'PGRST205' }],
  ['an unknown column', (db) => db.from('scratch').select('nope'), { status: 400, code: '42703' }],
];

const writes = [
  ['insert, minimal', (db, g) => db.from('scratch').insert({ id: `${g}-3`, grp: g }),
    { status: 201, data: null, range: '*/*', rows: [...untouched, '3:null'] }],
  ['insert of an array with its rows', (db, g) => db.from('scratch').insert([{ id: `${g}-3`, grp: g, label: 'a' }, { id: `${g}-4`, grp: g }]).select('id, label'),
    { status: 201, data: (g) => [{ id: `${g}-3`, label: 'a' }, { id: `${g}-4`, label: null }], type: JSON_TYPE }],
  ['insert answering one object', (db, g) => db.from('scratch').insert({ id: `${g}-3`, grp: g, label: 'x' }).select('label').single(),
    { status: 201, data: { label: 'x' }, type: OBJECT_TYPE }],
  ['insert answering maybe one object', (db, g) => db.from('scratch').insert({ id: `${g}-3`, grp: g, label: 'y' }).select('label').maybeSingle(),
    { status: 201, data: { label: 'y' } }],
  ['insert of a duplicate', (db, g) => db.from('scratch').insert({ id: `${g}-0`, grp: g }), { status: 409, code: '23505', rows: untouched }],
  ['insert of a null into a required column', (db, g) => db.from('scratch').insert({ id: `${g}-3`, grp: null }), { status: 400, code: '23502', rows: untouched }],
  ['upsert answering one object', (db, g) => db.from('scratch').upsert({ id: `${g}-0`, grp: g, label: 'merged' }).select('label').single(),
    { status: 200, data: { label: 'merged' }, rows: ['0:merged', '1:old', '2:old'] }],
  ['upsert on named columns, minimal', (db, g) => db.from('scratch').upsert({ id: `${g}-1`, grp: g, label: 'm' }, { onConflict: 'id' }),
    { status: 200, data: null, rows: ['0:old', '1:m', '2:old'] }],
  ['upsert inserting a new row', (db, g) => db.from('scratch').upsert([{ id: `${g}-0`, grp: g, label: 'merged' }, { id: `${g}-7`, grp: g, label: 'new' }]),
    { status: 201, data: null, rows: ['0:merged', '1:old', '2:old', '7:new'] }],
  ['upsert ignoring duplicates', (db, g) => db.from('scratch').upsert({ id: `${g}-0`, grp: g, label: 'no' }, { ignoreDuplicates: true }).select(),
    { status: 201, data: [], rows: untouched }],
  ['update, minimal', (db, g) => db.from('scratch').update({ label: 'new' }).eq('id', `${g}-0`), { status: 204, data: null, rows: ['0:new', '1:old', '2:old'] }],
  ['update with a count', (db, g) => db.from('scratch').update({ label: 'new' }, { count: 'exact' }).eq('grp', g),
    { status: 204, count: 3, range: '*/3', rows: ['0:new', '1:new', '2:new'] }],
  ['update with its rows', (db, g) => db.from('scratch').update({ label: 'new' }).eq('grp', g).gte('id', `${g}-1`).select('id'),
    { status: 200, data: (g) => [{ id: `${g}-1` }, { id: `${g}-2` }], type: JSON_TYPE, rows: ['0:old', '1:new', '2:new'] }],
  ['update of no row with its rows', (db, g) => db.from('scratch').update({ label: 'new' }).eq('grp', g).lt('id', `${g}-0`).select(),
    { status: 200, data: [], rows: untouched }],
  ['update answering one object of several', (db, g) => db.from('scratch').update({ label: 'new' }).eq('grp', g).select().single(),
    { status: 406, code: 'PGRST116', rows: untouched }],
  ['update asking for one object, minimal, of several', (db, g) => db.from('scratch').update({ label: 'new' }).eq('grp', g).single(),
    { status: 406, code: 'PGRST116', rows: untouched }],
  ['delete, minimal', (db, g) => db.from('scratch').delete().eq('id', `${g}-0`), { status: 204, data: null, rows: ['1:old', '2:old'] }],
  ['delete with its rows', (db, g) => db.from('scratch').delete().eq('grp', g).in('id', [`${g}-1`]).select('id'),
    { status: 200, data: (g) => [{ id: `${g}-1` }], rows: ['0:old', '2:old'] }],
  ['delete with order and limit', (db, g) => db.from('scratch').delete().eq('grp', g).order('id').limit(2), { status: 204, rows: ['2:old'] }],
  ['delete with a limit and no order', (db, g) => db.from('scratch').delete().eq('grp', g).limit(2), { status: 400, code: 'PGRST109', rows: untouched }],
  ['delete without a filter', (db) => db.from('scratch').delete(), { status: 400, code: '21000' }],
];

const calls = [
  ['rows by POST', (db, g) => db.rpc('relabel_scratch', { p_grp: g, p_label: 'x' }).select('id').order('id'),
    { status: 200, data: (g) => [0, 1, 2].map((i) => ({ id: `${g}-${i}` })), type: JSON_TYPE, rows: ['0:x', '1:x', '2:x'] }],
  ['rows by GET', (db) => db.rpc('devices_of', { p_person: 2 }, { get: true }).select('id'), { status: 200, data: [{ id: 3 }] }],
  ['rows with a count', (db) => db.rpc('devices_of', { p_person: null }, { count: 'exact' }).select('id').range(0, 1),
    { status: 206, data: [{ id: 1 }, { id: 2 }], count: 4, range: '0-1/4' }],
  ['a head call with a count', (db) => db.rpc('devices_of', { p_person: 1 }, { head: true, count: 'exact' }), { status: 200, data: null, count: 2 }],
  ['one plain value', (db, g) => db.rpc('scratch_count', { p_grp: g }), { status: 200, data: 3, type: JSON_TYPE }],
  ['one row as an object', (db) => db.rpc('first_device').select('id').single(), { status: 200, data: { id: 1 }, type: OBJECT_TYPE }],
  ['nothing', (db, g) => db.rpc('clear_scratch', { p_grp: g }), { status: 204, data: null, rows: [] }],
  ['an unknown procedure', (db) => db.rpc('no_such_procedure', { a: 1 }), { status: 404, code: 'PGRST202' }],
];

test('each request shape is answered as the client expects', async () => {
  const db = fixture.server.client('rest_fixtures', { global: { fetch: recordingFetch } });
  for (const [label, request, expected] of [...reads, ...writes, ...calls]) {
    const g = await group();
    answered = undefined;
    const { data, error, status, count } = await request(db, g);
    assert.equal(status, expected.status, `${label}: ${error?.message}`);
    assert.equal(answered.status, expected.status, label);
    if (expected.code) {
      assert.equal(error?.code, expected.code, label);
      assert.equal(typeof error.message, 'string', label);
    } else {
      assert.equal(error, null, `${label}: ${error?.message}`);
    }
    if ('data' in expected) assert.deepEqual(data, typeof expected.data === 'function' ? expected.data(g) : expected.data, label);
    if (expected.type) assert.equal(answered.type, expected.type, label);
    if (expected.status === 204) assert.equal(answered.type, null, `${label}: no body, no media type`);
    if (expected.range) assert.equal(answered.range, expected.range, label);
    if (expected.count !== undefined) assert.equal(count, expected.count, label);
    if (expected.rows) assert.deepEqual(await rowsOf(g), expected.rows, label);
  }
});
