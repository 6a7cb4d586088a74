// create-signed-url and upload-file: links and private uploads through edge
// functions, under the same rules as the storage routes. A link is made only
// for a file the caller may read and lives at most a week; a private upload
// is its uploader's alone.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';

import { backendUrl, must, publicKey, serviceClient, signedInUser, uid } from './support/backend.mjs';
import { objectAddress } from './support/files.mjs';

const options = { timeout: 120000 };
const WEEK = 7 * 24 * 3600;
let t;

before(async () => {
  const service = serviceClient();
  const [owner, viewer, stranger] = await Promise.all(['ff-owner', 'ff-viewer', 'ff-stranger'].map((tag) => signedInUser(tag)));
  const artist = { id: uid('artist'), name: `Files fn ${randomUUID()}`, owner_email: owner.email };
  await must(service.from('artists').insert(artist), 'artist');
  const tour = { id: uid('tour'), name: 'Files fn tour', artist_id: artist.id, artist_name: artist.name };
  await must(service.from('tours').insert(tour), 'tour');
  await must(service.from('tour_members').insert({ id: uid('tm'), tour_id: tour.id, user_id: viewer.id, tour_role: 'viewer' }), 'viewer');
  t = { owner, viewer, stranger, tour, anonymous: { session: null } };
});

const headers = (user) => ({ apikey: publicKey, ...(user.session ? { Authorization: `Bearer ${user.session.access_token}` } : {}) });

async function signLink(user, body) {
  const response = await fetch(`${backendUrl}/functions/v1/create-signed-url`, {
    method: 'POST', headers: { ...headers(user), 'Content-Type': 'application/json' }, body: JSON.stringify(body),
  });
  return { status: response.status, body: await response.json() };
}

async function privateUpload(user, bytes, name) {
  const form = new FormData();
  form.append('file', new Blob([bytes], { type: 'application/pdf' }), name);
  form.append('private', 'true');
  const response = await fetch(`${backendUrl}/functions/v1/upload-file`, { method: 'POST', headers: headers(user), body: form });
  return { status: response.status, body: await response.json() };
}

const lifetime = (link) => {
  const claims = JSON.parse(Buffer.from(new URL(link).searchParams.get('token').split('.')[1], 'base64url'));
  return claims.exp - claims.iat;
};

test('create-signed-url signs only what the caller may read, for at most a week', options, async () => {
  const own = `receipts/${Date.now()}-${randomUUID()}.pdf`;
  const toursFile = `${t.tour.id}/advance-files/${randomUUID()}/plan.pdf`;
  for (const path of [own, toursFile]) {
    assert.equal((await t.owner.client.storage.from('uploads').upload(path, Buffer.from(`bytes of ${path}`), { contentType: 'application/pdf' })).error, null);
  }
  const CASES = [
    ['the owner, a bare path', 'owner', own, 600, 200, 600],
    ['the owner, the stored address', 'owner', objectAddress(own).replace('http://127.0.0.1', backendUrl), 600, 200, 600],
    ['the owner, a year', 'owner', own, 365 * 86400, 200, WEEK],
    ["a tour viewer, the tour's file", 'viewer', toursFile, 60, 200, 60],
    ["a tour viewer, the owner's receipt", 'viewer', own, 60, 404, null],
    ["a stranger, the tour's file", 'stranger', toursFile, 60, 404, null],
    ['anonymous', 'anonymous', own, 60, 401, null],
    ['a file that does not exist', 'owner', `receipts/${randomUUID()}.pdf`, 60, 404, null],
    ['another server\'s address', 'owner', `https://elsewhere.example/storage/v1/object/authenticated/uploads/${own}`, 60, 400, null],
    ['no lifetime', 'owner', own, 'soon', 400, null],
  ];
  for (const [what, actor, filePath, expiresIn, status, lives] of CASES) {
    const answer = await signLink(t[actor], { file_path: filePath, expires_in: expiresIn });
    assert.equal(answer.status, status, `${what}: ${JSON.stringify(answer.body)}`);
    if (status !== 200) {
      assert.ok(answer.body.error, what);
      continue;
    }
    assert.equal(lifetime(answer.body.signedUrl), lives, what);
    const fetched = await fetch(answer.body.signedUrl);
    assert.equal(await fetched.text(), `bytes of ${filePath.startsWith('http') ? own : filePath}`, what);
  }
});

test("upload-file stores the caller's private file, which only the caller reaches", options, async () => {
  const stored = await privateUpload(t.owner, 'private bytes', 'Contract draft.pdf');
  assert.equal(stored.status, 200, JSON.stringify(stored.body));
  assert.match(stored.body.file_uri, /^private\/\d+-[0-9a-f]{8}-Contract_draft\.pdf$/);
  assert.equal(stored.body.file_url, `${backendUrl}/storage/v1/object/authenticated/uploads/${stored.body.file_uri}`);
  assert.equal(await (await fetch(stored.body.signed_url)).text(), 'private bytes');
  const READERS = [['owner', true], ['viewer', false], ['stranger', false]];
  for (const [actor, reads] of READERS) {
    const download = await t[actor].client.storage.from('uploads').download(stored.body.file_uri);
    assert.equal(download.error === null, reads, actor);
  }
  assert.equal((await privateUpload(t.anonymous, 'x', 'x.pdf')).status, 401);
  const withoutFile = await fetch(`${backendUrl}/functions/v1/upload-file`, {
    method: 'POST', headers: { ...headers(t.owner), 'Content-Type': 'application/json' }, body: '{}',
  });
  assert.equal(withoutFile.status, 400);
});
