// Embedding through foreign keys, against the fixture schema's shapes:
// several keys between two tables, one-to-one keys, a self-reference.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useFixtureServer } from './support/fixtureServer.mjs';

const fixture = useFixtureServer(before, after);

test('several keys to one table answer 300 PGRST201 with the candidates and the names that choose one', async () => {
  const { data, error, status } = await fixture.db.from('friendships').select('id, people(name)');
  assert.equal(status, 300);
  assert.equal(data, null);
  assert.equal(error.code, 'PGRST201');
  assert.equal(error.message, "Could not embed because more than one relationship was found for 'friendships' and 'people'");
  assert.deepEqual(error.details.map((d) => d.cardinality), ['many-to-one', 'many-to-one']);
  assert.deepEqual(error.details.map((d) => d.relationship).sort(), [
    'friendships_first_person_fkey using friendships(first_person) and people(id)',
    'friendships_second_person_fkey using friendships(second_person) and people(id)',
  ]);
  assert.match(error.hint, /'people!friendships_first_person_fkey', 'people!friendships_second_person_fkey'/);
});

test('a constraint or column hint chooses the key, and two aliases of one table are two keys', async () => {
  const cases = [
    ['constraint names', 'id, first:people!friendships_first_person_fkey(name), second:people!friendships_second_person_fkey(name)'],
    ['column names', 'id, first:people!first_person(name), second:people!second_person(name)'],
    ['the key column as the embedding', 'id, first:first_person(name), second:second_person(name)'],
  ];
  for (const [label, select] of cases) {
    const { data, error } = await fixture.db.from('friendships').select(select).order('id');
    assert.equal(error, null, label);
    assert.deepEqual(data, [
      { id: 1, first: { name: 'Ada' }, second: { name: 'Brian' } },
      { id: 2, first: { name: 'Brian' }, second: { name: 'Chloe' } },
    ], label);
  }
  const reverse = await fixture.db.from('people').select('name, started:friendships!first_person(id), joined:friendships!second_person(id)').eq('id', 2).single();
  assert.equal(reverse.error, null);
  assert.deepEqual(reverse.data, { name: 'Brian', started: [{ id: 2 }], joined: [{ id: 1 }] });
});

test('one-to-one keys embed an object or null from either side', async () => {
  const { data, error } = await fixture.db.from('people').select('name, passports(number), badges(label)').order('id');
  assert.equal(error, null);
  assert.deepEqual(data, [
    { name: 'Ada', passports: { number: 'P-100' }, badges: { label: 'gold' } },
    { name: 'Brian', passports: { number: 'P-200' }, badges: null },
    { name: 'Chloe', passports: null, badges: null },
  ]);
  const back = await fixture.db.from('passports').select('number, people(name)').eq('person_id', 1).single();
  assert.deepEqual(back.data, { number: 'P-100', people: { name: 'Ada' } });
});

test('a self-referencing table embeds its parent as an object and its children as an array', async () => {
  const { data, error } = await fixture.db.from('folders')
    .select('name, parent:folders!parent_id(name), children:folders(name)').eq('id', 2).single();
  assert.equal(error, null);
  assert.deepEqual(data, { name: 'music', parent: { name: 'root' }, children: [{ name: 'live' }] });
  const named = await fixture.db.from('folders')
    .select('name, up:parent_id(name), below:folders!folders_parent_id_fkey(name)').eq('id', 1).single();
  assert.equal(named.error, null);
  assert.equal(named.data.up, null);
  assert.deepEqual(named.data.below.map((f) => f.name).sort(), ['music', 'videos']);
});

test('embeddings nest, and embedded resources take filters, order and limits', async () => {
  const nested = await fixture.db.from('folders').select('name, children:folders(name, children:folders(name))').eq('id', 1).single();
  assert.equal(nested.error, null);
  const music = nested.data.children.find((c) => c.name === 'music');
  assert.deepEqual(music.children, [{ name: 'live' }]);

  const filtered = await fixture.db.from('people').select('name, devices(id, status)')
    .neq('devices.status', 'OFFLINE').order('id', { referencedTable: 'devices', ascending: false }).order('id');
  assert.equal(filtered.error, null);
  assert.deepEqual(filtered.data, [
    { name: 'Ada', devices: [{ id: 1, status: 'ONLINE' }] },
    { name: 'Brian', devices: [{ id: 3, status: 'REPAIR' }] },
    { name: 'Chloe', devices: [] },
  ]);
  const limited = await fixture.db.from('people').select('name, devices(id)').eq('id', 1)
    .order('id', { referencedTable: 'devices', ascending: false }).limit(1, { referencedTable: 'devices' }).single();
  assert.deepEqual(limited.data, { name: 'Ada', devices: [{ id: 2 }] });
  const either = await fixture.db.from('people').select('name, devices(id)').or('status.eq.REPAIR,id.eq.1', { referencedTable: 'devices' }).order('id');
  assert.deepEqual(either.data.map((p) => p.devices.map((d) => d.id)), [[1], [3], []]);
});

test('an !inner embedding keeps only the rows whose embedded resource matches', async () => {
  const { data, error } = await fixture.db.from('people').select('name, devices!inner(status)').eq('devices.status', 'OFFLINE').order('id');
  assert.equal(error, null);
  assert.deepEqual(data, [
    { name: 'Ada', devices: [{ status: 'OFFLINE' }] },
    { name: 'Chloe', devices: [{ status: 'OFFLINE' }] },
  ]);
  const counted = await fixture.db.from('people').select('id, devices!inner(id)', { count: 'exact', head: true }).eq('devices.status', 'REPAIR');
  assert.equal(counted.count, 1);
});

test('a filter on a resource the select does not embed is refused with PGRST108', async () => {
  const { error, status } = await fixture.db.from('people').select('name').eq('devices.status', 'OFFLINE');
  assert.equal(status, 400);
  assert.equal(error.code, 'PGRST108');
  assert.match(error.message, /'devices' is not an embedded resource/);
});

test('two items of one select answering under one name are refused with that name, never answered twice', async () => {
  const cases = [
    ['two embeddings of one table', 'friendships', 'people!first_person(name),people!second_person(name)', 'people'],
    ['two aliases alike', 'friendships', 'u:first_person(name),u:people!second_person(name)', 'u'],
    ['inside an embedding', 'people', 'name,devices(id,id:status)', 'id'],
    ['a JSON path answering under its key', 'devices', 'status,specs->>status', 'status'],
  ];
  for (const [label, table, select, name] of cases) {
    for (const accept of ['application/json', 'text/csv']) {
      const response = await fetch(`${fixture.server.url}/rest/v1/${table}?select=${encodeURIComponent(select)}`, {
        headers: { ...fixture.server.headers, 'accept-profile': 'rest_fixtures', accept },
      });
      assert.equal(response.status, 400, `${label} as ${accept}`);
      const body = await response.json();
      assert.equal(body.code, 'PGRST100', label);
      assert.match(body.message, new RegExp(`'${name}'`), label);
    }
  }
  const viaClient = await fixture.db.from('friendships').select('id, u:first_person(name), u:second_person(name)');
  assert.equal(viaClient.status, 400);
  assert.match(viaClient.error.message, /'u'/);
});

test('an empty embedding filters the rows without answering the embedded resource', async () => {
  const cases = [
    ['inner, filtered', (q) => q.select('name, devices!inner()').eq('devices.status', 'OFFLINE'), [{ name: 'Ada' }, { name: 'Chloe' }]],
    ['not inner', (q) => q.select('name, passports()'), [{ name: 'Ada' }, { name: 'Brian' }, { name: 'Chloe' }]],
    ['nested', (q) => q.select('name, devices!inner(id, people!inner())').eq('devices.status', 'REPAIR'), [{ name: 'Brian', devices: [{ id: 3 }] }]],
    ['nothing else selected', (q) => q.select('devices!inner()').eq('devices.status', 'REPAIR'), [{}]],
  ];
  for (const [label, shape, expected] of cases) {
    const { data, error } = await shape(fixture.db.from('people')).order('id');
    assert.equal(error, null, `${label}: ${error?.message}`);
    assert.deepEqual(data, expected, label);
  }
  const counted = await fixture.db.from('people').select('name, devices!inner()', { count: 'exact', head: true }).eq('devices.status', 'OFFLINE');
  assert.equal(counted.count, 2);
});
