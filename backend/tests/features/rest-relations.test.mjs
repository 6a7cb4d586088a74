// Embedding through junction tables (many-to-many) and keys of several
// columns, and spreads that lift an embedding's columns into its parent,
// against the fixture schema; through supabase-js and plain HTTP.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useFixtureServer, fixtureSchema } from './support/fixtureServer.mjs';

const fixture = useFixtureServer(before, after);

// A read by plain HTTP: the query text is sent as written.
async function get(query) {
  const response = await fetch(`${fixture.server.url}/rest/v1/${query}`, {
    headers: { ...fixture.server.headers, 'accept-profile': fixtureSchema },
  });
  return { status: response.status, body: await response.json() };
}

test('two junction tables between the same tables answer 300 PGRST201 naming both', async () => {
  const { data, error, status } = await fixture.db.from('people').select('name, clubs(name)');
  assert.equal(status, 300);
  assert.equal(data, null);
  assert.equal(error.code, 'PGRST201');
  assert.deepEqual(error.details, [
    { cardinality: 'many-to-many', embedding: 'people with clubs',
      relationship: 'memberships using memberships_person_id_fkey(person_id) and memberships_club_id_fkey(club_id)' },
    { cardinality: 'many-to-many', embedding: 'people with clubs',
      relationship: 'sponsorships using sponsorships_person_id_fkey(person_id) and sponsorships_club_id_fkey(club_id)' },
  ]);
  assert.match(error.hint, /'clubs!memberships', 'clubs!sponsorships'/);
});

test('a junction named as the hint embeds the rows it links, from either side', async () => {
  const { data, error } = await fixture.db.from('people').select('name, clubs!memberships(name)')
    .order('name', { referencedTable: 'clubs' }).order('id');
  assert.equal(error, null);
  assert.deepEqual(data, [
    { name: 'Ada', clubs: [{ name: 'Chess' }, { name: 'Rowing' }] },
    { name: 'Brian', clubs: [{ name: 'Rowing' }] },
    { name: 'Chloe', clubs: [{ name: 'Jazz' }] },
  ]);
  const back = await get('clubs?select=name,members:people!memberships(name),sponsors:people!sponsorships(name)'
    + '&members.order=id&order=id');
  assert.equal(back.status, 200);
  assert.deepEqual(back.body, [
    { name: 'Chess', members: [{ name: 'Ada' }], sponsors: [{ name: 'Brian' }] },
    { name: 'Rowing', members: [{ name: 'Ada' }, { name: 'Brian' }], sponsors: [] },
    { name: 'Jazz', members: [{ name: 'Chloe' }], sponsors: [] },
  ]);
});

test('a many-to-many embedding takes filters, order, limits and !inner', async () => {
  const cases = [
    ['a filter', (q) => q.select('name, clubs!memberships(name)').eq('clubs.city', 'Leeds'),
      [['Ada', ['Chess']], ['Brian', []], ['Chloe', ['Jazz']]]],
    ['order and limit', (q) => q.select('name, clubs!memberships(name)')
      .order('name', { referencedTable: 'clubs', ascending: false }).limit(1, { referencedTable: 'clubs' }),
      [['Ada', ['Rowing']], ['Brian', ['Rowing']], ['Chloe', ['Jazz']]]],
    ['!inner with a filter', (q) => q.select('name, clubs!memberships!inner(name)').eq('clubs.city', 'York'),
      [['Ada', ['Rowing']], ['Brian', ['Rowing']]]],
    ['an alias names the embedded filters', (q) => q.select('name, teams:clubs!memberships!inner(name)')
      .eq('teams.name', 'Jazz'), [['Chloe', ['Jazz']]]],
  ];
  for (const [label, shape, expected] of cases) {
    const { data, error } = await shape(fixture.db.from('people')).order('id');
    assert.equal(error, null, label);
    assert.deepEqual(data.map((p) => [p.name, (p.clubs ?? p.teams).map((c) => c.name)]), expected, label);
  }
  const plain = await get('people?select=name,clubs!memberships!inner(name)&clubs.city=eq.York&order=id');
  assert.deepEqual(plain.body.map((p) => p.name), ['Ada', 'Brian']);
});

test('keys of two columns embed many-to-one, one-to-many and one-to-one', async () => {
  const { data, error } = await fixture.db.from('matches').select('id, seasons(title)').order('id');
  assert.equal(error, null);
  assert.deepEqual(data, [
    { id: 1, seasons: { title: 'North 25' } },
    { id: 2, seasons: { title: 'North 26' } },
    { id: 3, seasons: { title: 'North 26' } },
    { id: 4, seasons: { title: 'South 25' } },
  ]);
  const back = await get('seasons?select=title,matches(home),season_reports(summary)'
    + '&matches.order=id&order=league,year');
  assert.equal(back.status, 200);
  assert.deepEqual(back.body, [
    { title: 'North 25', matches: [{ home: 'Leeds' }], season_reports: { summary: 'A wet year' } },
    { title: 'North 26', matches: [{ home: 'York' }, { home: 'Hull' }], season_reports: null },
    { title: 'South 25', matches: [{ home: 'Bath' }], season_reports: null },
  ]);
  const named = await fixture.db.from('matches').select('id, s:seasons!matches_league_year_fkey(title)')
    .eq('id', 4).single();
  assert.deepEqual(named.data, { id: 4, s: { title: 'South 25' } });
  const inner = await fixture.db.from('seasons').select('title, season_reports!inner()');
  assert.deepEqual(inner.data, [{ title: 'North 25' }]);
});

test('a spread lifts a to-one embedding\'s columns into the row, nested too', async () => {
  const { data, error } = await fixture.db.from('passports').select('number, ...people(person:name)')
    .order('person_id');
  assert.equal(error, null);
  assert.deepEqual(data, [{ number: 'P-100', person: 'Ada' }, { number: 'P-200', person: 'Brian' }]);
  const nested = await get('matches?select=id,...seasons(title,...season_reports(summary))&id=in.(1,2)&order=id');
  assert.equal(nested.status, 200);
  assert.deepEqual(nested.body, [
    { id: 1, title: 'North 25', summary: 'A wet year' },
    { id: 2, title: 'North 26', summary: null },
  ]);
  const filtered = await fixture.db.from('passports').select('number, ...people(name)').eq('people.name', 'Ada')
    .order('person_id');
  assert.deepEqual(filtered.data, [{ number: 'P-100', name: 'Ada' }, { number: 'P-200', name: null }]);
  const inner = await fixture.db.from('passports').select('number, ...people!inner(name)').eq('people.name', 'Ada');
  assert.deepEqual(inner.data, [{ number: 'P-100', name: 'Ada' }]);
});

test('a spread of a to-many embedding answers each column as an array', async () => {
  const { data, error } = await fixture.db.from('people').select('name, ...devices(id, status)')
    .order('id', { referencedTable: 'devices' }).order('id');
  assert.equal(error, null);
  assert.deepEqual(data, [
    { name: 'Ada', id: [1, 2], status: ['ONLINE', 'OFFLINE'] },
    { name: 'Brian', id: [3], status: ['REPAIR'] },
    { name: 'Chloe', id: [4], status: ['OFFLINE'] },
  ]);
  const through = await get('clubs?select=name,...people!sponsorships(sponsor:name)&order=id');
  assert.deepEqual(through.body, [
    { name: 'Chess', sponsor: ['Brian'] }, { name: 'Rowing', sponsor: [] }, { name: 'Jazz', sponsor: [] },
  ]);
});

test('spreads that cannot answer are refused with PGRST100', async () => {
  const cases = [
    ['a lifted column meets a column of the row', 'passports', 'number, ...people(number:name)', /'number'/],
    ['a column cannot be spread', 'people', '...name', /spread/],
  ];
  for (const [label, table, select, message] of cases) {
    const { error, status } = await fixture.db.from(table).select(select);
    assert.equal(status, 400, label);
    assert.equal(error.code, 'PGRST100', label);
    assert.match(`${error.message} ${error.details}`, message, label);
  }
});

test('the junction table\'s row-level rules decide what the anonymous role sees linked', async () => {
  const { data, error } = await fixture.server.anonymous().from('people').select('name, clubs!memberships(name)')
    .order('name', { referencedTable: 'clubs' }).order('id');
  assert.equal(error, null);
  assert.deepEqual(data, [
    { name: 'Ada', clubs: [{ name: 'Chess' }, { name: 'Rowing' }] },
    { name: 'Brian', clubs: [] },
    { name: 'Chloe', clubs: [] },
  ]);
});
