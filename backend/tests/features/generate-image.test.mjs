// generate-image asks the model provider (a fake on loopback) for a picture
// and stores it as the caller's private upload: the answer's addresses give
// the picture back to its caller and to nobody else. What the provider sends
// is bounded and must be a picture by its bytes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';

import { backendUrl, publicKey, signedInUser } from './support/backend.mjs';
import { onePixelPng, pictureReply, startExtraServer, startFakeProvider } from './support/extraServer.mjs';

let provider;
let extra;
let owner;
let stranger;
let nextReply = pictureReply(onePixelPng);

before(async () => {
  provider = await startFakeProvider(() => nextReply);
  extra = await startExtraServer({ TOURVANE_MODEL_PROVIDER_URL: provider.url, TOURVANE_MODEL_PROVIDER_KEY: 'image-key' });
  [owner, stranger] = await Promise.all([signedInUser('image-owner'), signedInUser('image-stranger')]);
});
after(async () => {
  await extra?.stop();
  await provider?.stop();
});

const bearer = (user) => (user?.session ? { Authorization: `Bearer ${user.session.access_token}` } : {});

async function generate(body, { server = extra.url, user = owner, reply = pictureReply(onePixelPng) } = {}) {
  nextReply = reply;
  const asked = provider.requests.length;
  const response = await fetch(`${server}/functions/v1/generate-image`, {
    method: 'POST',
    headers: { apikey: publicKey, 'Content-Type': 'application/json', ...bearer(user) },
    body: JSON.stringify(body),
  });
  return { status: response.status, body: await response.json(), request: provider.requests.length > asked ? provider.requests.at(-1) : null };
}

async function read(address, user) {
  const response = await fetch(address, { headers: { apikey: publicKey, ...bearer(user) } });
  return { status: response.status, type: response.headers.get('content-type'), bytes: Buffer.from(await response.arrayBuffer()) };
}

test('the picture is stored in the caller\'s uploads and its addresses give it back to the caller only', async () => {
  const answer = await generate({ prompt: 'A tour poster, blue', size: '1024x1024' });
  assert.equal(answer.status, 200, JSON.stringify(answer.body));
  assert.deepEqual(answer.request, { path: '/v1/image', authorization: 'Bearer image-key', body: { prompt: 'A tour poster, blue', size: '1024x1024' } });
  assert.match(answer.body.file_url, new RegExp(`^${backendUrl}/storage/v1/object/authenticated/uploads/private/\\d+-[0-9a-f]{8}-generated-image\\.png$`));
  assert.equal(answer.body.url, answer.body.file_url);
  assert.match(answer.body.signed_url, /\/storage\/v1\/object\/sign\/uploads\/private\//);

  const viaLink = await read(answer.body.signed_url, null);
  assert.deepEqual({ status: viaLink.status, type: viaLink.type, same: viaLink.bytes.equals(onePixelPng) }, { status: 200, type: 'image/png', same: true });
  const asOwner = await read(answer.body.file_url, owner);
  assert.deepEqual({ status: asOwner.status, same: asOwner.bytes.equals(onePixelPng) }, { status: 200, same: true });
  assert.notEqual((await read(answer.body.file_url, stranger)).status, 200);
});

test('the stored type is the one the bytes show, whatever the provider claims', async () => {
  const jpeg = Buffer.concat([Buffer.from([0xff, 0xd8, 0xff, 0xe0]), Buffer.alloc(64, 7)]);
  const answer = await generate({ prompt: 'A van at night' }, { reply: pictureReply(jpeg, 'image/png') });
  assert.equal(answer.status, 200, JSON.stringify(answer.body));
  assert.deepEqual(answer.request.body, { prompt: 'A van at night' });
  assert.match(answer.body.file_url, /generated-image\.jpg$/);
  const stored = await read(answer.body.signed_url, null);
  assert.deepEqual({ type: stored.type, same: stored.bytes.equals(jpeg) }, { type: 'image/jpeg', same: true });
});

test('bad requests, and provider answers that are no picture or too large, store nothing', { timeout: 120000 }, async () => {
  const html = Buffer.from('<html><script>alert(1)</script></html>');
  const huge = Buffer.concat([onePixelPng, Buffer.alloc(10 * 1024 * 1024 + 1)]);
  const CASES = [
    ['no session', { prompt: 'p' }, { user: null }, 401, false],
    ['no prompt', { size: '512x512' }, {}, 400, false],
    ['a size that is no size', { prompt: 'p', size: 'huge' }, {}, 400, false],
    ['a side over 4096', { prompt: 'p', size: '8192x8192' }, {}, 400, false],
    ['the provider fails', { prompt: 'p' }, { reply: { status: 500, body: { error: 'down' } } }, 502, true],
    ['the provider answers text', { prompt: 'p' }, { reply: { status: 200, body: { answer: 'a poster' } } }, 502, true],
    ['the bytes are a web page', { prompt: 'p' }, { reply: pictureReply(html, 'image/png') }, 502, true],
    ['the base64 is not base64', { prompt: 'p' }, { reply: { status: 200, body: { image: { base64: '*not base64*' } } } }, 502, true],
    ['a picture over 10 MiB', { prompt: 'p' }, { reply: pictureReply(huge) }, 502, true],
  ];
  for (const [label, body, options, status, asked] of CASES) {
    const answer = await generate(body, options);
    assert.equal(answer.status, status, `${label}: ${JSON.stringify(answer.body)}`);
    assert.equal(typeof answer.body.error, 'string', label);
    assert.equal(answer.body.file_url, undefined, label);
    assert.equal(answer.request !== null, asked, label);
  }
});

test('without a model provider the answer names the setting', async () => {
  const answer = await generate({ prompt: 'p' }, { server: backendUrl });
  assert.deepEqual({ status: answer.status, body: answer.body },
    { status: 503, body: { error: "The assistant's model provider is not configured (set TOURVANE_MODEL_PROVIDER_URL)" } });
});
