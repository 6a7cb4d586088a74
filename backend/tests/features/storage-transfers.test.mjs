// Storing through signed upload addresses, and moving and copying stored
// files, through the real storage client: an address stores one file, once,
// before it expires, under the rules of the user who made it; a move and a
// copy are checked at both ends against the caller's own rights.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { anonClient, publicKey, serviceClient, signedInUser, uid } from './support/backend.mjs';
import { ownerRows } from './support/ownerSql.mjs';

const options = { timeout: 120000 };
const bytesOf = async (blob) => Buffer.from(await blob.arrayBuffer()).toString();

async function tenant() {
  const [owner, viewer, stranger] = await Promise.all(['x-owner', 'x-viewer', 'x-stranger'].map((tag) => signedInUser(tag)));
  const artist = { id: uid(), name: `Transfers ${uid()}`, owner_email: owner.email };
  const tour = { id: uid(), name: 'Transfers tour', artist_id: artist.id };
  const service = serviceClient();
  for (const [table, row] of [['artists', artist], ['tours', tour],
    ['artist_members', { id: uid(), artist_id: artist.id, user_id: viewer.id, role: 'viewer' }]]) {
    assert.equal((await service.from(table).insert(row)).error, null, table);
  }
  return { owner, viewer, stranger, artist, tour };
}

const put = (user, path, text = `bytes of ${path}`, bucket = 'uploads') =>
  user.client.storage.from(bucket).upload(path, Buffer.from(text), { contentType: 'text/plain' });

test('a signed upload address stores one file once, as the user who made it, and only where that user may', options, async () => {
  const t = await tenant();
  const path = `${t.tour.id}/advance-files/${uid()}.txt`;
  const made = await t.owner.client.storage.from('uploads').createSignedUploadUrl(path);
  assert.equal(made.error, null, made.error?.message);
  assert.equal(made.data.path, path);
  assert.ok(made.data.token.length >= 32);

  // Anyone holding the address stores the file: here a client without a session.
  const outsider = anonClient().storage.from('uploads');
  const stored = await outsider.uploadToSignedUrl(path, made.data.token, Buffer.from('from the promoter'), { contentType: 'text/plain' });
  assert.equal(stored.error, null, stored.error?.message);
  assert.equal(stored.data.fullPath, `uploads/${path}`);
  assert.equal(await bytesOf((await t.viewer.client.storage.from('uploads').download(path)).data), 'from the promoter');
  const [row] = ownerRows(`SELECT owner FROM storage.objects WHERE bucket_id = 'uploads' AND name = :'name'`, { name: path });
  assert.deepEqual(row, [t.owner.id], 'the file is the signer\'s upload');

  // Used once: the same address stores nothing more, even with upsert.
  const again = await outsider.uploadToSignedUrl(path, made.data.token, Buffer.from('again'), { upsert: true });
  assert.ok(again.error, 'a used address is refused');
  assert.equal(await bytesOf((await t.owner.client.storage.from('uploads').download(path)).data), 'from the promoter');

  // An address names one object: its token stores nothing elsewhere.
  const other = await t.owner.client.storage.from('uploads').createSignedUploadUrl(`${t.tour.id}/advance-files/${uid()}.txt`);
  const elsewhere = await outsider.uploadToSignedUrl(`${t.tour.id}/advance-files/${uid()}.txt`, other.data.token, Buffer.from('x'));
  assert.ok(elsewhere.error, 'a token is bound to its bucket and path');

  // Who may not store there cannot make an address for it; an existing file needs upsert.
  const refusals = [
    ['a viewer of the tour', t.viewer, `${t.tour.id}/advance-files/${uid()}.txt`, {}],
    ['a stranger', t.stranger, `${t.tour.id}/advance-files/${uid()}.txt`, {}],
    ['a stranger over the tour\'s file, with upsert', t.stranger, path, { upsert: true }],
    ['the owner over an existing file without upsert', t.owner, path, {}],
  ];
  for (const [who, user, target, opts] of refusals) {
    const refused = await user.client.storage.from('uploads').createSignedUploadUrl(target, opts);
    assert.ok(refused.error, `${who} got an address`);
  }
  assert.ok((await anonClient().storage.from('uploads').createSignedUploadUrl(`receipts/${uid()}.txt`)).error, 'no address without a session');

  // With upsert chosen by the signer, the address replaces the file.
  const replace = await t.owner.client.storage.from('uploads').createSignedUploadUrl(path, { upsert: true });
  assert.equal(replace.error, null, replace.error?.message);
  assert.equal((await outsider.uploadToSignedUrl(path, replace.data.token, Buffer.from('second version'))).error, null);
  assert.equal(await bytesOf((await t.owner.client.storage.from('uploads').download(path)).data), 'second version');
});

test('a signed upload address expires, and a failed upload leaves it usable', options, async () => {
  const t = await tenant();
  const path = `receipts/${uid()}/late.txt`;
  const made = await t.owner.client.storage.from('uploads').createSignedUploadUrl(path);
  assert.equal(made.error, null, made.error?.message);
  const outsider = anonClient().storage.from('uploads');
  // A body that is no file stores nothing and spends nothing.
  const empty = await fetch(made.data.signedUrl, { method: 'PUT', headers: { 'Content-Type': 'multipart/form-data; boundary=x', apikey: publicKey }, body: '--x--\r\n' });
  assert.equal(empty.status, 400);
  assert.equal((await outsider.uploadToSignedUrl(path, made.data.token, Buffer.from('in time'))).error, null);

  const late = `receipts/${uid()}/late.txt`;
  const expiring = await t.owner.client.storage.from('uploads').createSignedUploadUrl(late);
  ownerRows(`UPDATE tourvane_internal.upload_addresses SET expires_at = now() - interval '1 second' WHERE name = :'name'`, { name: late });
  const refused = await outsider.uploadToSignedUrl(late, expiring.data.token, Buffer.from('too late'));
  assert.ok(refused.error, 'an expired address stores nothing');
  assert.ok((await t.owner.client.storage.from('uploads').download(late)).error);
});

test('a move needs the right to change the file and to keep it where it goes', options, async () => {
  const t = await tenant();
  const loose = `receipts/${uid()}/mine.txt`;
  const inTour = `${t.tour.id}/receipts/${uid()}.txt`;
  for (const path of [loose, inTour]) assert.equal((await put(t.owner, path)).error, null, path);

  // Nobody else moves the owner's files, into their own folder or anywhere.
  const cases = [
    ['a stranger moves a loose file of another user', t.stranger, loose, `receipts/${uid()}/taken.txt`],
    ['a viewer moves a tour file out of the tour', t.viewer, inTour, `receipts/${uid()}/taken.txt`],
    ['a stranger moves a tour file', t.stranger, inTour, `${t.tour.id}/receipts/${uid()}.txt`],
    ['a stranger moves their own file into the tour', t.stranger, null, `${t.tour.id}/receipts/${uid()}.txt`],
  ];
  for (const [what, user, from, to] of cases) {
    const source = from ?? `receipts/${uid()}/own.txt`;
    if (!from) assert.equal((await put(user, source)).error, null);
    const moved = await user.client.storage.from('uploads').move(source, to);
    assert.ok(moved.error, what);
    assert.ok((await t.owner.client.storage.from('uploads').download(to)).error, `${what}: nothing arrived`);
  }

  // The owner moves a file into the tour's folder, where the tour's viewers then read it.
  const into = `${t.tour.id}/receipts/${uid()}.txt`;
  const moved = await t.owner.client.storage.from('uploads').move(loose, into);
  assert.equal(moved.error, null, moved.error?.message);
  assert.ok((await t.owner.client.storage.from('uploads').download(loose)).error, 'the old name is gone');
  assert.equal(await bytesOf((await t.viewer.client.storage.from('uploads').download(into)).data), `bytes of ${loose}`);
  // A move onto an existing file is refused and changes neither.
  const onto = await t.owner.client.storage.from('uploads').move(into, inTour);
  assert.ok(onto.error);
  assert.equal(await bytesOf((await t.owner.client.storage.from('uploads').download(inTour)).data), `bytes of ${inTour}`);
});

test('a copy reads the source as the caller and stores the copy as the caller\'s own upload', options, async () => {
  const t = await tenant();
  const secret = `receipts/${uid()}/secret.txt`;
  const inTour = `${t.tour.id}/receipts/${uid()}.txt`;
  for (const path of [secret, inTour]) assert.equal((await put(t.owner, path)).error, null, path);

  // What a caller cannot read, they cannot copy: no copy appears, the source is untouched.
  const stolen = `receipts/${uid()}/stolen.txt`;
  const refused = await t.stranger.client.storage.from('uploads').copy(secret, stolen);
  assert.ok(refused.error, 'a stranger copies another user\'s file');
  assert.ok((await t.stranger.client.storage.from('uploads').download(stolen)).error);
  assert.ok((await t.owner.client.storage.from('uploads').download(stolen)).error);
  // A viewer reads the tour's file and may keep a copy among their own uploads, not store one in the tour.
  assert.ok((await t.viewer.client.storage.from('uploads').copy(inTour, `${t.tour.id}/receipts/${uid()}.txt`)).error,
    'a viewer stores nothing in the tour\'s folder');
  const own = `receipts/${uid()}/copy.txt`;
  const copied = await t.viewer.client.storage.from('uploads').copy(inTour, own);
  assert.equal(copied.error, null, copied.error?.message);
  assert.equal(copied.data.path, `uploads/${own}`);
  assert.equal(await bytesOf((await t.viewer.client.storage.from('uploads').download(own)).data), `bytes of ${inTour}`);
  assert.ok((await t.owner.client.storage.from('uploads').download(own)).error, 'the copy is the viewer\'s alone');

  // The copy has bytes of its own: removing the source leaves it whole.
  assert.equal((await t.owner.client.storage.from('uploads').remove([inTour])).error, null);
  assert.equal(await bytesOf((await t.viewer.client.storage.from('uploads').download(own)).data), `bytes of ${inTour}`);
  // A copy never replaces an existing file.
  assert.ok((await t.owner.client.storage.from('uploads').copy(secret, secret)).error);
});
