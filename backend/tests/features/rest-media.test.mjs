// Which schema and which media type a request may ask for: exposed schemas
// through Accept-Profile / Content-Profile, JSON, single objects and CSV;
// anything else is refused instead of answered as JSON.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { backendUrl, serviceClient, serviceKey } from './support/backend.mjs';
import { useFixtureServer } from './support/fixtureServer.mjs';

const fixture = useFixtureServer(before, after);

const headers = { apikey: serviceKey, authorization: `Bearer ${serviceKey}` };

test('a profile naming a schema that is not exposed answers 406 PGRST106 with the exposed schemas', async () => {
  const cases = [
    ['read of another schema', 'GET', { 'accept-profile': 'rest_fixtures' }],
    ['read of an unknown schema', 'GET', { 'accept-profile': 'nowhere' }],
    ['write to an unknown schema', 'POST', { 'content-profile': 'tourvane_internal', 'content-type': 'application/json' }],
  ];
  for (const [label, method, extra] of cases) {
    const response = await fetch(`${backendUrl}/rest/v1/profiles?select=id&limit=1`, {
      method, headers: { ...headers, ...extra }, body: method === 'POST' ? '{}' : undefined,
    });
    assert.equal(response.status, 406, label);
    const body = await response.json();
    assert.equal(body.code, 'PGRST106', label);
    assert.equal(body.hint, 'Only the following schemas are exposed: public', label);
  }
  const viaClient = await serviceClient().schema('rest_fixtures').from('people').select('*');
  assert.equal(viaClient.status, 406);
  assert.equal(viaClient.error.code, 'PGRST106');
});

test('an exposed schema is chosen by its profile; the first exposed schema is the default', async () => {
  const people = await fixture.server.client('rest_fixtures').from('people').select('name').order('id');
  assert.deepEqual(people.data, [{ name: 'Ada' }, { name: 'Brian' }, { name: 'Chloe' }]);
  const publicRead = await fixture.server.client('public').from('profiles').select('id').limit(1);
  assert.equal(publicRead.error, null);
  const missing = await fixture.server.client('public').from('people').select('*');
  assert.equal(missing.status, 404);
  assert.equal(missing.error.code, 'PGRST205');
  assert.match(missing.error.message, /'public\.people'/);
});

test('text/csv is served as CSV with a header line', async () => {
  const { data, error, status } = await fixture.server.client().from('devices')
    .select('id, status, tags, specs->>brand, notes').in('id', [1, 2, 4]).order('id').csv();
  assert.equal(error, null);
  assert.equal(status, 200);
  assert.equal(data, [
    'id,status,tags,brand,notes',
    '1,ONLINE,"[""mixer"",""stage""]",Yamaha,"The mixing desks were delivered late"',
    '2,OFFLINE,"[""light""]",Martin,"A spare light for the stage"',
    '4,OFFLINE,[],,',
  ].join('\n'));
});

test('GeoJSON, query plans and other media types answer 406 PGRST107', async () => {
  const geo = await fixture.db.from('devices').select('id').geojson();
  assert.equal(geo.status, 406);
  assert.equal(geo.error.code, 'PGRST107');
  const plan = await fixture.db.from('devices').select('id').explain();
  assert.equal(plan.status, 406);
  assert.equal(plan.error.code, 'PGRST107');
  const xml = await fetch(`${fixture.server.url}/rest/v1/devices?select=id`, {
    headers: { ...fixture.server.headers, 'accept-profile': 'rest_fixtures', accept: 'application/xml' },
  });
  assert.equal(xml.status, 406);
  assert.match((await xml.json()).message, /None of these media types are available: application\/xml/);
  const weighted = await fetch(`${fixture.server.url}/rest/v1/people?select=name&id=eq.1`, {
    headers: { ...fixture.server.headers, 'accept-profile': 'rest_fixtures', accept: 'application/xml, text/csv;q=0.5' },
  });
  assert.equal(weighted.status, 200);
  assert.equal(await weighted.text(), 'name\nAda');
});
