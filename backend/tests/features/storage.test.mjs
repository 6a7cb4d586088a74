// File storage through the real storage client: uploads, downloads, signed
// and public addresses, listing, removal, other users' objects and hostile paths.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';

import { anonClient, backendUrl, publicKey, signedInUser } from './support/backend.mjs';

// Until this server build mounts storage, the suite reports itself skipped instead of failing.
const mounted = (await fetch(`${backendUrl}/storage/v1/bucket`, { headers: { apikey: publicKey } })).status !== 404;
const options = { skip: !mounted && 'storage is not mounted in this server build', timeout: 60000 };

const bytesOf = async (blob) => Buffer.from(await blob.arrayBuffer());
const png = Buffer.from('89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489', 'hex');
const receiptPath = (name) => `receipts/${Date.now()}-${randomUUID().slice(0, 8)}-${name}`;

test('a signed-in user uploads, downloads, replaces and removes a private file', options, async () => {
  const alice = await signedInUser('storage-owner');
  const uploads = alice.client.storage.from('uploads');
  const path = receiptPath('receipt.png');

  // A Blob goes out as multipart form data with an unnamed file field.
  const up = await uploads.upload(path, new Blob([png], { type: 'image/png' }), { contentType: 'image/png' });
  assert.equal(up.error, null, up.error?.message);
  assert.equal(up.data.path, path);
  assert.equal(up.data.fullPath, `uploads/${path}`);
  assert.match(up.data.id, /^[0-9a-f-]{36}$/);

  const down = await uploads.download(path);
  assert.equal(down.error, null);
  assert.deepEqual(await bytesOf(down.data), png);
  assert.equal(down.data.type, 'image/png');

  // Without x-upsert an existing object is not replaced; with it, it is.
  const again = await uploads.upload(path, Buffer.from('other'), { contentType: 'text/plain' });
  assert.equal(again.error?.statusCode, '409');
  const replaced = await uploads.upload(path, Buffer.from('replaced'), { contentType: 'text/plain', upsert: true });
  assert.equal(replaced.error, null, replaced.error?.message);
  assert.equal(replaced.data.id, up.data.id);
  assert.equal((await bytesOf((await uploads.download(path)).data)).toString(), 'replaced');

  const removed = await uploads.remove([path]);
  assert.equal(removed.error, null);
  assert.deepEqual(removed.data.map((o) => o.name), [path]);
  const gone = await uploads.download(path);
  assert.ok(gone.error, 'a removed object is no longer served');
});

test('signed addresses work without a session until they expire, and only unaltered', options, async () => {
  const alice = await signedInUser('storage-signer');
  const uploads = alice.client.storage.from('uploads');
  const path = receiptPath('signed file.pdf');
  assert.equal((await uploads.upload(path, Buffer.from('%PDF-1.4 signed'), { contentType: 'application/pdf' })).error, null);

  const signed = await uploads.createSignedUrl(path, 300);
  assert.equal(signed.error, null, signed.error?.message);
  assert.ok(signed.data.signedUrl.startsWith(`${backendUrl}/storage/v1/object/sign/uploads/receipts/`));
  const fetched = await fetch(signed.data.signedUrl);
  assert.equal(fetched.status, 200);
  assert.equal(fetched.headers.get('content-type'), 'application/pdf');
  assert.equal(Buffer.from(await fetched.arrayBuffer()).toString(), '%PDF-1.4 signed');

  const url = new URL(signed.data.signedUrl);
  const token = url.searchParams.get('token');
  const altered = new URL(url);
  altered.searchParams.set('token', token.slice(0, -2) + (token.endsWith('AA') ? 'BB' : 'AA'));
  const otherObject = new URL(url);
  otherObject.pathname = otherObject.pathname.replace('signed%20file.pdf', 'other.pdf');
  const noToken = new URL(url);
  noToken.searchParams.delete('token');
  for (const bad of [altered, otherObject, noToken]) {
    const response = await fetch(bad);
    assert.ok(response.status >= 400 && response.status < 500, `${bad} answered ${response.status}`);
  }

  const many = await uploads.createSignedUrls([path, 'receipts/missing.pdf'], 60);
  assert.equal(many.error, null);
  assert.equal(many.data[0].error, null);
  assert.ok(many.data[0].signedUrl);
  assert.ok(many.data[1].error);

  const shortLived = await uploads.createSignedUrl(path, 1);
  await new Promise((resolve) => setTimeout(resolve, 2100));
  const expired = await fetch(shortLived.data.signedUrl);
  assert.equal(expired.status, 400);
  assert.equal((await expired.json()).message, 'jwt expired');
});

test('another user can neither read, sign, list nor remove a private object', options, async () => {
  const alice = await signedInUser('storage-alice');
  const bob = await signedInUser('storage-bob');
  const folder = `receipts/${randomUUID()}`;
  const path = `${folder}/private.txt`;
  assert.equal((await alice.client.storage.from('uploads').upload(path, Buffer.from('secret'), { contentType: 'text/plain' })).error, null);

  const asBob = bob.client.storage.from('uploads');
  assert.ok((await asBob.download(path)).error, 'download refused');
  assert.ok((await asBob.createSignedUrl(path, 60)).error, 'signing refused');
  assert.deepEqual((await asBob.list(folder)).data, []);
  assert.deepEqual((await asBob.remove([path])).data, []);
  assert.ok((await anonClient().storage.from('uploads').download(path)).error, 'anonymous download refused');
  // Private buckets have no public address.
  const publicUrl = alice.client.storage.from('uploads').getPublicUrl(path).data.publicUrl;
  assert.equal((await fetch(publicUrl)).status, 404);
  // Bob cannot overwrite Alice's object either.
  const overwrite = await asBob.upload(path, Buffer.from('mine now'), { contentType: 'text/plain', upsert: true });
  assert.ok(overwrite.error);
  assert.equal((await bytesOf((await alice.client.storage.from('uploads').download(path)).data)).toString(), 'secret');
  // The owner still sees it.
  assert.deepEqual((await alice.client.storage.from('uploads').list(folder)).data.map((o) => o.name), ['private.txt']);
});

test('public buckets are readable by anyone at their public address', options, async () => {
  const alice = await signedInUser('storage-public');
  const path = `advance-attachments/${randomUUID()}/${randomUUID()}.png`;
  const attachments = alice.client.storage.from('attachments');
  assert.equal((await attachments.upload(path, new Blob([png], { type: 'image/png' }))).error, null);
  const { publicUrl } = attachments.getPublicUrl(path).data;
  assert.equal(publicUrl, `${backendUrl}/storage/v1/object/public/attachments/${path}`);
  const response = await fetch(publicUrl, { headers: { Origin: 'tourvane://localhost' } });
  assert.equal(response.status, 200);
  assert.equal(response.headers.get('access-control-allow-origin'), 'tourvane://localhost');
  assert.deepEqual(Buffer.from(await response.arrayBuffer()), png);
  // Anonymous clients read public objects through the authenticated route too, but cannot write.
  assert.equal((await anonClient().storage.from('attachments').download(path)).error, null);
  assert.ok((await anonClient().storage.from('attachments').upload(`x/${randomUUID()}.txt`, Buffer.from('no'))).error);

  const preflight = await fetch(`${backendUrl}/storage/v1/object/attachments/${path}`, {
    method: 'OPTIONS',
    headers: { Origin: 'tourvane://localhost', 'Access-Control-Request-Method': 'GET', 'Access-Control-Request-Headers': 'authorization,apikey' },
  });
  assert.equal(preflight.headers.get('access-control-allow-origin'), 'tourvane://localhost');
});

test('listing shows the files and folders under a prefix', options, async () => {
  const alice = await signedInUser('storage-list');
  const uploads = alice.client.storage.from('uploads');
  const folder = `tourvane-docs/${randomUUID()}`;
  for (const name of ['b.txt', 'a.txt', 'sub/c.txt']) {
    assert.equal((await uploads.upload(`${folder}/${name}`, Buffer.from(name), { contentType: 'text/plain' })).error, null);
  }
  const listed = await uploads.list(folder);
  assert.equal(listed.error, null);
  assert.deepEqual(listed.data.map((o) => [o.name, o.id === null]), [['a.txt', false], ['b.txt', false], ['sub', true]]);
  assert.equal(listed.data[0].metadata.size, 5);
  assert.equal(listed.data[0].metadata.mimetype, 'text/plain');
  assert.match(listed.data[0].created_at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  assert.deepEqual((await uploads.list(folder, { limit: 1, offset: 1 })).data.map((o) => o.name), ['b.txt']);
  assert.deepEqual((await uploads.list(folder, { search: 'su' })).data.map((o) => o.name), ['sub']);
});

test('hostile object paths and oversized uploads are refused and the server keeps running', options, async () => {
  const alice = await signedInUser('storage-hostile');
  const headers = { Authorization: `Bearer ${alice.session.access_token}`, apikey: publicKey, 'Content-Type': 'text/plain' };
  const hostile = [
    '/storage/v1/object/uploads/../../etc/passwd',
    '/storage/v1/object/uploads/%2E%2E/%2E%2E/etc/passwd',
    '/storage/v1/object/uploads/a/%2e%2e/%2e%2e/b.txt',
    '/storage/v1/object/uploads//etc/passwd',
    '/storage/v1/object/uploads/a%00b.txt',
    '/storage/v1/object/uploads/a%5C..%5Cb.txt',
    '/storage/v1/object/..%2Fuploads/x.txt',
  ];
  for (const path of hostile) {
    const response = await fetch(`${backendUrl}${path}`, { method: 'POST', headers, body: 'x' });
    assert.ok(response.status >= 400 && response.status < 500, `${path} answered ${response.status}`);
  }
  // The client's own normalisation of a traversal is refused too.
  const viaClient = await alice.client.storage.from('uploads').upload('receipts/../../x.txt', Buffer.from('x'));
  assert.ok(viaClient.error);

  const tooLarge = Buffer.alloc(50 * 1024 * 1024 + 1, 1);
  const big = await fetch(`${backendUrl}/storage/v1/object/uploads/receipts/${randomUUID()}.bin`, {
    method: 'POST', headers: { ...headers, 'Content-Type': 'application/octet-stream' }, body: tooLarge,
  });
  assert.equal(big.status, 413);
  const health = await fetch(`${backendUrl}/auth/v1/health`);
  assert.equal(health.status, 200);
});
