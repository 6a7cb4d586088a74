// invoke-ai and extract-file-data ask the model provider (a fake on
// loopback) about prompts and about documents of this server's own storage
// that the caller may read; any other document address is refused before
// the provider is consulted.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';

import { anonClient, backendUrl, publicKey, signedInUser } from './support/backend.mjs';
import { startExtraServer, startFakeProvider } from './support/extraServer.mjs';

let provider;
let extra;
let owner;
let stranger;
let signedLink;
let authenticatedAddress;
let fileName;
// What the fake provider answers next: {status, body}.
let nextReply = { status: 200, body: { answer: 'Hello from the model' } };
const ticket = 'Flight BA117 LHR 10:00 -> JFK 13:00\n';

before(async () => {
  provider = await startFakeProvider(() => nextReply);
  extra = await startExtraServer({ TOURVANE_MODEL_PROVIDER_URL: provider.url, TOURVANE_MODEL_PROVIDER_KEY: 'model-key' });
  [owner, stranger] = await Promise.all([signedInUser('ai-owner'), signedInUser('ai-stranger')]);
  fileName = `${Date.now()}-e ticket.txt`;
  const path = `receipts/${fileName}`;
  const uploads = owner.client.storage.from('uploads');
  assert.equal((await uploads.upload(path, new Blob([ticket], { type: 'text/plain' }), { contentType: 'text/plain' })).error, null);
  const signed = await uploads.createSignedUrl(path, 600);
  assert.equal(signed.error, null);
  signedLink = signed.data.signedUrl;
  authenticatedAddress = `${backendUrl}/storage/v1/object/authenticated/uploads/${path.split('/').map(encodeURIComponent).join('/')}`;
});
after(async () => {
  await extra?.stop();
  await provider?.stop();
});

async function call(name, body, { server = extra.url, session = owner.session } = {}) {
  const response = await fetch(`${server}/functions/v1/${name}`, {
    method: 'POST',
    headers: { apikey: publicKey, 'Content-Type': 'application/json', ...(session ? { Authorization: `Bearer ${session.access_token}` } : {}) },
    body: JSON.stringify(body),
  });
  return { status: response.status, body: await response.json() };
}

async function asked(reply, name, body, options) {
  nextReply = reply;
  const before = provider.requests.length;
  const answer = await call(name, body, options);
  const request = provider.requests.length > before ? provider.requests.at(-1) : null;
  return { ...answer, request, asked: provider.requests.length - before };
}

const documentOf = { media_type: 'text/plain', base64: Buffer.from(ticket).toString('base64') };

test('a prompt alone is answered as {text}; only what was given goes to the provider', async () => {
  const answer = await asked({ status: 200, body: { answer: 'Hello from the model' } }, 'invoke-ai', { prompt: 'Say hello' });
  assert.deepEqual({ status: answer.status, body: answer.body }, { status: 200, body: { text: 'Hello from the model' } });
  assert.equal(answer.request.path, '/v1/answer');
  assert.equal(answer.request.authorization, 'Bearer model-key');
  assert.deepEqual(answer.request.body, { prompt: 'Say hello' });
});

test('with a schema the answer is the JSON the model gave, in or out of a code fence', async () => {
  const schema = { type: 'object', properties: { timezone: { type: 'string' } } };
  const cases = [
    ['JSON text in a fence', '```json\n{"timezone": "EST"}\n```', { timezone: 'EST' }],
    ['a JSON value', { timezone: 'CET' }, { timezone: 'CET' }],
    ['bare JSON text', ' {"timezone": "JST"} ', { timezone: 'JST' }],
  ];
  for (const [label, modelAnswer, expected] of cases) {
    const answer = await asked({ status: 200, body: { answer: modelAnswer } }, 'invoke-ai',
      { prompt: 'Which zone?', response_json_schema: schema, add_context_from_internet: true });
    assert.equal(answer.status, 200, label);
    assert.deepEqual(answer.body, expected, label);
    assert.deepEqual(answer.request.body, { prompt: 'Which zone?', response_json_schema: schema, add_context_from_internet: true }, label);
  }
  const prose = await asked({ status: 200, body: { answer: 'It is Eastern time.' } }, 'invoke-ai', { prompt: 'Which zone?', response_json_schema: schema });
  assert.deepEqual({ status: prose.status, body: prose.body }, { status: 502, body: { error: "The assistant's answer was not the JSON that was asked for" } });
});

test('stored documents the caller may read go inline, named by signed link or by their address', async () => {
  const answer = await asked({ status: 200, body: { answer: '{"legs": 1}' } }, 'invoke-ai',
    { prompt: 'Read the legs', file_urls: [signedLink, authenticatedAddress], response_json_schema: { type: 'object' } });
  assert.equal(answer.status, 200, JSON.stringify(answer.body));
  assert.deepEqual(answer.body, { legs: 1 });
  const expected = { name: fileName, media_type: documentOf.media_type, base64: documentOf.base64 };
  assert.deepEqual(answer.request.body.documents, [expected, expected]);
});

test('the direct reader\'s body: an inline document and a model, answered as {text}', async () => {
  const image = Buffer.from('not really a jpeg').toString('base64');
  const answer = await asked({ status: 200, body: { answer: '```json\n{"total": 12.5}\n```' } }, 'invoke-ai',
    { prompt: 'Read the receipt', inline_image: { base64: image, media_type: 'image/jpeg' }, model: 'small-model' });
  assert.deepEqual({ status: answer.status, body: answer.body }, { status: 200, body: { text: '```json\n{"total": 12.5}\n```' } });
  assert.deepEqual(answer.request.body, {
    prompt: 'Read the receipt', model: 'small-model', documents: [{ name: 'inline', media_type: 'image/jpeg', base64: image }],
  });
});

test('addresses that are not the caller\'s readable documents of this server, and bad bodies, are refused before the provider', async () => {
  const otherHost = signedLink.replace(new URL(signedLink).origin, 'http://169.254.169.254');
  const forgedToken = signedLink.replace(/token=[^&]+/, 'token=eyJhbGciOiJIUzI1NiJ9.eyJ1cmwiOiJ1cGxvYWRzL3gifQ.bad');
  const cases = [
    ['a stranger with a valid link', { prompt: 'p', file_urls: [signedLink] }, stranger.session, 400],
    ['a stranger with the address', { prompt: 'p', file_urls: [authenticatedAddress] }, stranger.session, 400],
    ['another host', { prompt: 'p', file_urls: [otherHost] }, owner.session, 400],
    ['an outside address', { prompt: 'p', file_urls: ['https://files.example.test/ticket.pdf'] }, owner.session, 400],
    ['a forged token', { prompt: 'p', file_urls: [forgedToken] }, owner.session, 400],
    ['one good and one bad', { prompt: 'p', file_urls: [signedLink, 'http://127.0.0.1:1/x'] }, owner.session, 400],
    ['an address that is not text', { prompt: 'p', file_urls: [{ url: signedLink }] }, owner.session, 400],
    ['file_urls not a list', { prompt: 'p', file_urls: signedLink }, owner.session, 400],
    ['no prompt', { file_urls: [signedLink] }, owner.session, 400],
    ['a schema that is not an object', { prompt: 'p', response_json_schema: 'object' }, owner.session, 400],
    ['internet context that is not a boolean', { prompt: 'p', add_context_from_internet: 'yes' }, owner.session, 400],
    ['an inline document without bytes', { prompt: 'p', inline_image: { media_type: 'image/jpeg' } }, owner.session, 400],
    ['an inline document that is not base64', { prompt: 'p', inline_image: { base64: 'no base64!', media_type: 'image/jpeg' } }, owner.session, 400],
    ['no session', { prompt: 'p' }, null, 401],
  ];
  for (const [label, body, session, status] of cases) {
    const answer = await asked({ status: 200, body: { answer: 'never' } }, 'invoke-ai', body, { session });
    assert.equal(answer.status, status, `${label}: ${JSON.stringify(answer.body)}`);
    assert.equal(typeof answer.body.error, 'string', label);
    assert.equal(answer.asked, 0, `${label}: the provider was never asked`);
  }
});

test('a loopback address is refused by both functions without the server connecting to it', async () => {
  const net = await import('node:net');
  let connections = 0;
  const listener = net.createServer((socket) => {
    connections += 1;
    socket.destroy();
  });
  await new Promise((resolve) => listener.listen(0, '127.0.0.1', resolve));
  try {
    const port = listener.address().port;
    const addresses = [`http://127.0.0.1:${port}/storage/v1/object/public/uploads/x`, `http://127.0.0.1:${port}/storage/v1/object/authenticated/uploads/x`];
    for (const address of addresses) {
      for (const [name, body, error] of [
        ['invoke-ai', { prompt: 'p', file_urls: [address] }, 'file_urls must name stored files'],
        ['extract-file-data', { file_url: address }, 'file_url must name a stored file'],
      ]) {
        const answer = await asked({ status: 200, body: { answer: 'never' } }, name, body);
        assert.deepEqual({ status: answer.status, error: answer.body.error, asked: answer.asked }, { status: 400, error, asked: 0 }, `${name} ${address}`);
      }
    }
    assert.equal(connections, 0, 'the server never connects to an address it was handed');
  } finally {
    await new Promise((resolve) => listener.close(resolve));
  }
});

test('a failing provider answers 502; without one, 503 names the setting and a bad address is still 400', async () => {
  for (const reply of [{ status: 500, body: { error: 'overloaded' } }, { status: 200, body: { result: 'no answer member' } }]) {
    const failed = await asked(reply, 'invoke-ai', { prompt: 'p' });
    assert.equal(failed.status, 502);
    assert.match(failed.body.error, /^The assistant's model provider failed/);
  }
  const unsetError = "The assistant's model provider is not configured (set TOURVANE_MODEL_PROVIDER_URL)";
  assert.deepEqual(await call('invoke-ai', { prompt: 'p', file_urls: [signedLink] }, { server: backendUrl }), { status: 503, body: { error: unsetError } });
  assert.deepEqual(await call('extract-file-data', { file_url: signedLink }, { server: backendUrl }), { status: 503, body: { error: unsetError } });
  assert.equal((await call('invoke-ai', { prompt: 'p', file_urls: ['https://files.example.test/x'] }, { server: backendUrl })).status, 400);
  const anon = await anonClient().functions.invoke('invoke-ai', { body: { prompt: 'p' } });
  assert.equal(anon.error?.context?.status, 401);
});

test('extract-file-data answers {status: "success", output} for a readable stored document', async () => {
  const schema = { type: 'object', properties: { date: { type: 'string' }, net_amount: { type: 'number' } } };
  const answer = await asked({ status: 200, body: { answer: '{"date": "2025-06-10", "net_amount": 42}' } }, 'extract-file-data',
    { file_url: authenticatedAddress, response_json_schema: schema });
  assert.deepEqual({ status: answer.status, body: answer.body }, { status: 200, body: { status: 'success', output: { date: '2025-06-10', net_amount: 42 } } });
  assert.deepEqual(answer.request.body.response_json_schema, schema);
  assert.deepEqual(answer.request.body.documents, [{ name: fileName, media_type: documentOf.media_type, base64: documentOf.base64 }]);
  assert.match(answer.request.body.prompt, /following the given schema/);

  const notAnObject = await asked({ status: 200, body: { answer: '[1, 2]' } }, 'extract-file-data', { file_url: signedLink });
  assert.equal(notAnObject.status, 502);

  for (const [label, body, session] of [
    ['a stranger', { file_url: signedLink }, stranger.session],
    ['an outside address', { file_url: 'https://files.example.test/receipt.pdf' }, owner.session],
    ['no address', {}, owner.session],
    ['a schema that is not an object', { file_url: signedLink, response_json_schema: ['date'] }, owner.session],
  ]) {
    const refused = await asked({ status: 200, body: { answer: {} } }, 'extract-file-data', body, { session });
    assert.equal(refused.status, 400, `${label}: ${JSON.stringify(refused.body)}`);
    assert.equal(refused.asked, 0, `${label}: the provider was never asked`);
  }
});
