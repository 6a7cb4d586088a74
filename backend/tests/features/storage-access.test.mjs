// Who reaches a stored file: files under a tour's or an artist's id belong to
// that tour or artist (its readers read them, its editors store them); other
// files to their uploader; super administrators (also those the settings
// name) reach every file and every change feed.
import '../fakes/websocket-global.mjs';
import { test, after } from 'node:test';
import assert from 'node:assert/strict';

import { restartServer } from '../fakes/server-control.mjs';
import { serviceClient, signedInUser, uid } from './support/backend.mjs';

const options = { timeout: 120000 };

async function tenant() {
  const [owner, member, stranger] = await Promise.all(['s-owner', 's-member', 's-stranger'].map((tag) => signedInUser(tag)));
  const artist = { id: uid('artist'), name: `Files ${uid('n')}`, owner_email: owner.email };
  const tour = { id: uid('tour'), name: 'Files tour', artist_id: artist.id };
  const service = serviceClient();
  for (const [table, row] of [['artists', artist], ['tours', tour],
    ['artist_members', { id: uid('am'), artist_id: artist.id, user_id: member.id, role: 'viewer' }]]) {
    assert.equal((await service.from(table).insert(row)).error, null, table);
  }
  return { owner, member, stranger, artist, tour };
}

const upload = (user, path) => user.client.storage.from('uploads').upload(path, Buffer.from(`bytes of ${path}`), { contentType: 'text/plain' });
const readable = async (user, path) => {
  const bucket = user.client.storage.from('uploads');
  const [download, signed] = await Promise.all([bucket.download(path), bucket.createSignedUrl(path, 60)]);
  return [download.error === null, signed.error === null];
};

test('a file under a tour or artist is read and signed by who reads its records, and by nobody else', options, async () => {
  const t = await tenant();
  const underTour = `${t.tour.id}/receipts/${uid('r')}.txt`;
  const underArtist = `${t.artist.id}/logos/${uid('l')}.txt`;
  const loose = `receipts/${uid('r')}.txt`;
  for (const path of [underTour, underArtist, loose]) assert.equal((await upload(t.owner, path)).error, null, path);

  assert.deepEqual(await readable(t.member, underTour), [true, true]);
  assert.deepEqual(await readable(t.member, underArtist), [true, true]);
  assert.deepEqual(await readable(t.stranger, underTour), [false, false]);
  assert.deepEqual(await readable(t.stranger, underArtist), [false, false]);
  // A file that names no tour or artist stays its uploader's.
  assert.deepEqual(await readable(t.member, loose), [false, false]);
  assert.deepEqual(await readable(t.owner, loose), [true, true]);
  // A stranger stores nothing under someone else's tour, and a member does not overwrite the owner's file.
  assert.ok((await upload(t.stranger, `${t.tour.id}/receipts/${uid('x')}.txt`)).error);
  const overwrite = await t.member.client.storage.from('uploads').upload(underTour, Buffer.from('mine now'), { upsert: true });
  assert.ok(overwrite.error);
  assert.ok((await upload(t.member, `${t.tour.id}/receipts/${uid('m')}.txt`)).error, 'a viewer stores nothing in the tour\'s folder');
});

test('super administrators named by the settings reach every file and every change', options, async () => {
  const t = await tenant();
  const admin = await signedInUser('s-super');
  const loose = `receipts/${uid('r')}.txt`;
  assert.equal((await upload(t.owner, loose)).error, null);
  await restartServer({ TOURVANE_SUPER_ADMIN_EMAILS: `other@example.test, ${admin.email.toUpperCase()}` });

  assert.deepEqual(await readable(admin, loose), [true, true]);
  assert.deepEqual(await readable(t.stranger, loose), [false, false]);

  // The change feed delivers a row of the tenant's tour to the super administrator.
  let delivered;
  const firstChange = new Promise((resolve) => { delivered = resolve; });
  const channel = admin.client.channel(`super-${uid('c')}`)
    .on('postgres_changes', { event: 'INSERT', schema: 'public', table: 'expenses', filter: `tour_id=eq.${t.tour.id}` }, delivered);
  await new Promise((resolve, reject) => channel.subscribe((status, error) => (status === 'SUBSCRIBED' ? resolve() : reject(error ?? new Error(status)))));
  const expense = uid('exp');
  assert.equal((await t.owner.client.from('expenses').insert({ id: expense, tour_id: t.tour.id, amount: 7 })).error, null);
  assert.equal((await firstChange).new.id, expense);
  await admin.client.removeChannel(channel);
});

after(async () => {
  await restartServer();
});
