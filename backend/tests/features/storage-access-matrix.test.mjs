// Who reaches which stored file, walked over every folder the pages write to
// and every kind of caller: a tour's or an artist's own folder opens to the
// readers of that record and takes files from its editors only; shared
// folders ("receipts/", "tour-routing/" …) belong to nobody, so a file there
// is its uploader's; a record's file address names only files its writer may
// name, and opens the file to the record's readers, nobody else. Record ids
// are UUIDs, so no record can be named after a folder.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';

import { objectAddress } from './support/files.mjs';
import { ownerRows } from './support/ownerSql.mjs';
import { artistLevel, buildWorld, inParallel, tourLevel } from './support/world.mjs';

const options = { timeout: 300000 };
const ACTORS = ['ownerA', 'tourEditor', 'tourViewer', 'ownerB', 'stranger', 'anonymous'];
const OPERATIONS = ['upload', 'list', 'download', 'sign', 'delete'];
let w;

before(async () => {
  w = await buildWorld();
});

// Every place the pages store files, with who may read and who may write there.
// `folder` builds the folder inside the bucket; `level` names the record whose
// levels decide (null: the uploader's own files only; 'public': anyone reads).
const FOLDERS = [
  { what: "a tour's folder (card files)", bucket: 'uploads', folder: () => `${w.A.tour.id}/advance-files/${randomUUID()}`, level: 'tour' },
  { what: "an artist's folder", bucket: 'uploads', folder: () => `${w.A.artist.id}/logos`, level: 'artist' },
  { what: 'receipts/', bucket: 'uploads', folder: () => 'receipts', level: null },
  { what: 'tour-routing/', bucket: 'uploads', folder: () => 'tour-routing', level: null },
  { what: 'booking-docs/', bucket: 'uploads', folder: () => 'booking-docs', level: null },
  { what: 'tourvane-docs/', bucket: 'uploads', folder: () => 'tourvane-docs', level: null },
  { what: 'merch-sales/', bucket: 'uploads', folder: () => 'merch-sales', level: null },
  { what: "a tour's message attachments", bucket: 'attachments', folder: () => `advance-attachments/${w.A.tour.id}`, level: 'public-tour' },
];

// What `actor` may do to a file tenant A's owner stored in `place`.
function expected(place, actor) {
  const signedIn = actor !== 'anonymous';
  const reads = { tour: tourLevel(actor, 'A') >= 1, artist: artistLevel(actor, 'A') >= 1 };
  const writes = { tour: tourLevel(actor, 'A') >= 3, artist: artistLevel(actor, 'A') >= 3 };
  switch (place.level) {
  case 'tour':
  case 'artist':
    return { upload: writes[place.level], list: reads[place.level], download: reads[place.level], sign: reads[place.level], delete: writes[place.level] };
  case 'public-tour':
    return { upload: writes.tour, list: true, download: true, sign: true, delete: writes.tour };
  default:
    return { upload: signedIn, list: actor === 'ownerA', download: actor === 'ownerA', sign: actor === 'ownerA', delete: actor === 'ownerA' };
  }
}

const put = (user, bucket, path) =>
  user.client.storage.from(bucket).upload(path, Buffer.from(`bytes of ${path}`), { contentType: 'text/plain' });
const exists = async (bucket, path) => {
  const slash = path.lastIndexOf('/');
  const { data } = await w.service.storage.from(bucket).list(path.slice(0, slash), { search: path.slice(slash + 1) });
  return (data ?? []).some((entry) => entry.name === path.slice(slash + 1));
};

async function attempt(operation, user, place, folder, target) {
  const bucket = user.client.storage.from(place.bucket);
  switch (operation) {
  case 'upload': {
    const path = `${folder}/${randomUUID()}-mine.txt`;
    return (await put(user, place.bucket, path)).error === null && exists(place.bucket, path);
  }
  case 'list': {
    const { data, error } = await bucket.list(folder, { limit: 1000 });
    return error === null && data.some((entry) => `${folder}/${entry.name}` === target);
  }
  case 'download':
    return (await bucket.download(target)).error === null;
  case 'sign': {
    const { data, error } = await bucket.createSignedUrl(target, 60);
    return error === null && (await fetch(data.signedUrl)).status === 200;
  }
  case 'delete':
    await bucket.remove([target]);
    return !(await exists(place.bucket, target));
  default:
    throw new Error(operation);
  }
}

test('every folder the pages write to, as every kind of caller: upload, list, download, sign, delete', options, async () => {
  const cases = [];
  for (const place of FOLDERS) {
    for (const actor of ACTORS) {
      for (const operation of OPERATIONS) cases.push({ place, actor, operation });
    }
  }
  const outcomes = await inParallel(cases, 8, async ({ place, actor, operation }) => {
    const folder = place.folder();
    const target = `${folder}/${randomUUID()}-owners.txt`;
    const stored = await put(w.users.ownerA, place.bucket, target);
    assert.equal(stored.error, null, `${place.what}: the owner stores ${target}: ${stored.error?.message}`);
    return attempt(operation, w.users[actor], place, folder, target);
  });
  const wrong = cases
    .map((c, i) => ({ ...c, got: outcomes[i], want: expected(c.place, c.actor)[c.operation] }))
    .filter((c) => c.got !== c.want)
    .map((c) => `${c.place.what}: ${c.actor} ${c.operation} ${c.got ? 'allowed' : 'refused'}, expected ${c.want ? 'allowed' : 'refused'}`);
  assert.deepEqual(wrong, []);
});

test('no record takes the name of a shared folder, nor any other id that is not a UUID', options, async () => {
  const owner = w.users.stranger;
  const ARTIST_IDS = [
    ['a shared folder', 'receipts', false],
    ['a word with a UUID after it', `artist-${randomUUID()}`, false],
    ['a UUID with a folder after it', `${randomUUID()}/receipts`, false],
    ['a plain UUID', randomUUID(), true],
    ['a UUID in capitals', randomUUID().toUpperCase(), true],
  ];
  for (const [what, id, accepted] of ARTIST_IDS) {
    const { error } = await owner.client.from('artists').insert({ id, name: `Named ${randomUUID()}`, owner_email: owner.email });
    assert.equal(error === null, accepted, `${what}: ${error?.message}`);
  }
  // The server refuses one too, for any table, and a change of id as well.
  const tour = randomUUID();
  assert.equal((await w.service.from('tours').insert({ id: 'tour-routing', name: 'Claim' })).error?.code, '23514');
  assert.equal((await w.service.from('tours').insert({ id: tour, name: 'Fine' })).error, null);
  assert.equal((await w.service.from('tours').update({ id: 'booking-docs' }).eq('id', tour)).error?.code, '23514');
  // A table created later gets the same check.
  const table = `ids_${randomUUID().slice(0, 8)}`;
  const created = `BEGIN; CREATE TABLE public.${table} (id text PRIMARY KEY); INSERT INTO public.${table} VALUES ('merch-sales'); ROLLBACK;`;
  assert.throws(() => ownerRows(created), /violates check constraint/);
});

// Tenant B's owner and tenant A's people write file addresses in their own rows.
test("a record names only its writer's files or its own tour's, and opens them to the record's readers only", options, async () => {
  const { users, A, B } = w;
  const stored = async (user, path) => {
    assert.equal((await put(user, 'uploads', path)).error, null, path);
    return path;
  };
  const ownersReceipt = await stored(users.ownerA, `receipts/${Date.now()}-${randomUUID()}.txt`);
  const toursFile = await stored(users.ownerA, `${A.tour.id}/advance-files/${randomUUID()}/plan.txt`);
  const editorsReceipt = await stored(users.tourEditor, `receipts/${Date.now()}-${randomUUID()}.txt`);
  const attachment = (tenant, fileUrl) => ({ id: randomUUID(), tour_id: tenant.tour.id, venue_id: tenant.parents.tour_date_id,
    tour_date_id: tenant.parents.tour_date_id, file_url: fileUrl, file_name: 'f.txt' });
  const WRITES = [
    ["another tenant's receipt, as a bare path", 'ownerB', 'tourvane_attachments', () => attachment(B, ownersReceipt), false],
    ["another tenant's receipt, as an address", 'ownerB', 'tourvane_attachments', () => attachment(B, objectAddress(ownersReceipt)), false],
    ["another tour's folder", 'ownerB', 'tourvane_attachments', () => attachment(B, objectAddress(toursFile)), false],
    ["another tour's folder, not stored yet", 'ownerB', 'tourvane_attachments', () => attachment(B, `${A.tour.id}/advance-files/${randomUUID()}/x.pdf`), false],
    ["another tenant's receipt as an artist logo", 'ownerB', 'artists', () => ({ id: B.artist.id, logo_url: objectAddress(ownersReceipt) }), false],
    ["another tenant's receipt on an expense", 'ownerB', 'expenses', () => ({ id: randomUUID(), tour_id: B.tour.id, amount: 1, receipt_url: ownersReceipt }), false],
    ["a teammate's receipt nobody attached", 'tourEditor', 'tourvane_attachments', () => attachment(A, ownersReceipt), false],
    ['its own receipt', 'tourEditor', 'tourvane_attachments', () => attachment(A, editorsReceipt), true],
    ["its own tour's folder", 'tourEditor', 'tourvane_attachments', () => attachment(A, objectAddress(toursFile)), true],
    ['its own receipt on its own tour', 'ownerA', 'expenses', () => ({ id: randomUUID(), tour_id: A.tour.id, amount: 1, receipt_url: ownersReceipt }), true],
    ['an outside link', 'ownerB', 'tourvane_attachments', () => attachment(B, 'https://example.test/spec.pdf'), true],
    ['a file not uploaded yet, in a shared folder (an address planted for a later upload)', 'ownerB', 'tourvane_attachments', () => attachment(B, `receipts/${Date.now()}-later.pdf`), false],
    ['a file not uploaded yet, on an expense', 'ownerB', 'expenses', () => ({ id: randomUUID(), tour_id: B.tour.id, amount: 1, receipt_url: `receipts/${Date.now()}-later.pdf` }), false],
    ["a file not uploaded yet, in its own tour's folder", 'ownerB', 'tourvane_attachments', () => attachment(B, `${B.tour.id}/advance-files/${randomUUID()}/x.pdf`), true],
  ];
  for (const [what, actor, table, row, accepted] of WRITES) {
    const value = row();
    const client = users[actor].client.from(table);
    const { error } = table === 'artists' ? await client.update(value).eq('id', value.id).select('id') : await client.insert(value);
    if (accepted) assert.equal(error, null, `${what}: ${error?.message}`);
    else assert.equal(error?.code, '42501', `${what}: ${error?.message ?? 'accepted'}`);
  }
  // An address named before this change (or by the server) is not inherited by a later upload of someone
  // who cannot read the naming record; the record's own readers may still store there.
  const planted = `receipts/${Date.now()}-${randomUUID()}-scan.pdf`;
  assert.equal((await w.service.from('expenses').insert({ id: randomUUID(), tour_id: B.tour.id, amount: 1, receipt_url: planted })).error, null);
  const refused = await put(users.ownerA, 'uploads', planted);
  assert.notEqual(refused.error, null, 'an upload under an address named by another tenant is refused');
  assert.equal((await put(users.ownerA, 'uploads', `${planted}.other`)).error, null, 'the same file under a new name is stored');
  assert.equal((await put(users.ownerB, 'uploads', planted)).error, null, "the naming record's reader stores there");
  // Nothing of A's opened to B by the refused rows.
  for (const path of [ownersReceipt, toursFile]) {
    assert.equal((await users.ownerB.client.storage.from('uploads').download(path)).error !== null, true, path);
  }

  // The owner's receipt on tour A's expense opens to tour A's money readers, never to strangers.
  const readers = { ownerA: true, viewerA: true, tourViewer: false, ownerB: false, stranger: false };
  for (const [actor, reads] of Object.entries(readers)) {
    const bucket = users[actor].client.storage.from('uploads');
    const [download, signed] = await Promise.all([bucket.download(ownersReceipt), bucket.createSignedUrl(ownersReceipt, 60)]);
    assert.deepEqual([download.error === null, signed.error === null], [reads, reads], `${actor} through the expense`);
  }
});
