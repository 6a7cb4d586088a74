// analyze-tour-document reads only documents of this server's own storage
// that the caller may read, refuses any other address before the provider
// is consulted, and hands the document to the model provider (a fake on
// loopback) inline.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';

import { anonClient, backendUrl, publicKey, signedInUser } from './support/backend.mjs';
import { startExtraServer, startFakeProvider } from './support/extraServer.mjs';

const venues = [
  { venue_name: 'Astra', city: 'Berlin', country: 'de', date: '2024-06-01', gross_fee: '10000', potential_walkout: null,
    buyout_amount: 500, agent_commission_rate: 10, withholding_tax_rate: null, currency: 'eur', deal_notes: 'Catering buyout' },
  { venue_name: 'Roundhouse', city: 'London', country: 'GB', date: '2024-06-03', gross_fee: 8000, currency: 'GBP' },
  'not a venue',
];

let provider;
let extra;
let owner;
let stranger;
let signedLink;
let fileName;
const document = 'Date,Venue,City\n2024-06-01,Astra,Berlin\n2024-06-03,Roundhouse,London\n';

before(async () => {
  provider = await startFakeProvider(() => ({ status: 200, body: { answer: { venues } } }));
  extra = await startExtraServer({ TOURVANE_MODEL_PROVIDER_URL: provider.url, TOURVANE_MODEL_PROVIDER_KEY: 'model-key' });
  [owner, stranger] = await Promise.all([signedInUser('doc-owner'), signedInUser('doc-stranger')]);
  fileName = `${Date.now()}-summer plan.csv`;
  const path = `tour-routing/${fileName}`;
  const uploads = owner.client.storage.from('uploads');
  assert.equal((await uploads.upload(path, new Blob([document], { type: 'text/csv' }), { contentType: 'text/csv' })).error, null);
  const signed = await uploads.createSignedUrl(path, 600);
  assert.equal(signed.error, null);
  signedLink = signed.data.signedUrl;
  assert.ok(signedLink.startsWith(`${backendUrl}/storage/v1/object/sign/uploads/`));
});
after(async () => {
  await extra?.stop();
  await provider?.stop();
});

async function analyze(server, session, fileUrl) {
  const response = await fetch(`${server}/functions/v1/analyze-tour-document`, {
    method: 'POST',
    headers: { apikey: publicKey, 'Content-Type': 'application/json', ...(session ? { Authorization: `Bearer ${session.access_token}` } : {}) },
    body: JSON.stringify({ file_url: fileUrl }),
  });
  return { status: response.status, body: await response.json() };
}

test('the owner\'s document goes inline to the provider and its venues come back in the front end\'s shape', async () => {
  const before = provider.requests.length;
  const answer = await analyze(extra.url, owner.session, signedLink);
  assert.equal(answer.status, 200, JSON.stringify(answer.body));
  assert.deepEqual(answer.body.venues, [
    { venue_name: 'Astra', city: 'Berlin', country: 'DE', date: '2024-06-01', gross_fee: 10000, potential_walkout: null,
      buyout_amount: 500, agent_commission_rate: 10, withholding_tax_rate: null, currency: 'EUR', deal_notes: 'Catering buyout' },
    { venue_name: 'Roundhouse', city: 'London', country: 'GB', date: '2024-06-03', gross_fee: 8000, potential_walkout: null,
      buyout_amount: null, agent_commission_rate: null, withholding_tax_rate: null, currency: 'GBP', deal_notes: '' },
  ]);
  assert.equal(provider.requests.length, before + 1);
  const request = provider.requests.at(-1);
  assert.equal(request.path, '/v1/answer');
  assert.equal(request.authorization, 'Bearer model-key');
  assert.deepEqual(request.body.documents, [{ name: fileName, media_type: 'text/csv', base64: Buffer.from(document).toString('base64') }]);
  assert.match(request.body.prompt, /routing of a concert tour/);
  assert.deepEqual(request.body.response_json_schema.required, ['venues']);
});

test('links that are not the caller\'s readable documents of this server are refused before the provider', async () => {
  const before = provider.requests.length;
  const url = new URL(signedLink);
  const otherHost = signedLink.replace(url.origin, 'http://169.254.169.254');
  const forgedToken = signedLink.replace(/token=[^&]+/, 'token=eyJhbGciOiJIUzI1NiJ9.eyJ1cmwiOiJ1cGxvYWRzL3gifQ.bad');
  const otherObject = signedLink.replace(/summer%20plan/, 'other%20plan');
  const cases = [
    ['a stranger with a valid link', stranger.session, signedLink, 400],
    ['another host', owner.session, otherHost, 400],
    ['an outside address', owner.session, 'https://files.example.test/plan.csv', 400],
    ['a forged token', owner.session, forgedToken, 400],
    ['a token of another object', owner.session, otherObject, 400],
    ['no link', owner.session, '', 400],
    ['no session', null, signedLink, 401],
  ];
  for (const [label, session, link, status] of cases) {
    const answer = await analyze(extra.url, session, link);
    assert.equal(answer.status, status, `${label}: ${JSON.stringify(answer.body)}`);
    assert.equal(typeof answer.body.error, 'string', label);
  }
  assert.equal(provider.requests.length, before, 'the provider was never asked');
});

test('without a model provider a readable document answers 503 naming the setting; a bad link still 400', async () => {
  const unset = await analyze(backendUrl, owner.session, signedLink);
  assert.deepEqual(unset, { status: 503, body: { error: "The assistant's model provider is not configured (set TOURVANE_MODEL_PROVIDER_URL)" } });
  const refused = await analyze(backendUrl, owner.session, 'https://files.example.test/plan.csv');
  assert.equal(refused.status, 400);
  const anon = await anonClient().functions.invoke('analyze-tour-document', { body: { file_url: signedLink } });
  assert.equal(anon.error?.context?.status, 401);
});
