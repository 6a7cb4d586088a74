// The venue directory: everyone reads it, signed-in users seed records in
// their own name, and every other change goes through procedures that check
// the caller (super administrators for edits, approvals and deletions).
// Public submissions are reached only through their procedures.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import fs from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { anonClient, backendUrl, serviceClient, signedInUser, uid } from './support/backend.mjs';
import { startExtraServer } from './support/extraServer.mjs';
import { ownerRows } from './support/ownerSql.mjs';

const root = process.env.TOURVANE_ROOT ?? resolve(dirname(new URL(import.meta.url).pathname), '../../..');

let seeder;
let other;
let chief;
const service = serviceClient();
const tag = () => randomUUID().slice(0, 8);

before(async () => {
  [seeder, other, chief] = await Promise.all([signedInUser('venue-seeder'), signedInUser('venue-other'), signedInUser('venue-chief')]);
  const role = await service.from('user_roles').insert({ id: uid('role'), email: chief.email, role: 'super_admin' });
  assert.equal(role.error, null);
});

async function seeded(values = {}) {
  const row = { id: uid('venue'), name: `Hall ${tag()}`, city: 'Leeds', country: 'GB', ...values };
  const { error } = await seeder.client.from('venues').insert(row);
  assert.equal(error, null, error?.message);
  return row;
}
const stored = async (id) => (await service.from('venues').select('*').eq('id', id).maybeSingle()).data;

/** Runs a server beside the local one, whose housekeeping round runs at start, until `done()` holds (at most 30 s). */
async function housekeepingUntil(done) {
  const server = await startExtraServer({ TOURVANE_HOUSEKEEPING_SECONDS: '1' });
  try {
    for (let round = 0; round < 600 && !done(); round += 1) await new Promise((resolve) => setTimeout(resolve, 50));
  } finally {
    await server.stop();
  }
}

// A submission confirmed the way the mailed link does it, without the mail.
async function confirmedSubmission(args) {
  const submitted = await anonClient().rpc('public_submit_venue', {
    p_kind: 'new_venue', p_venue_id: null, p_proposed_data: {}, p_submitter_email: 'a@b.co',
    p_submitter_name: null, p_submitter_relationship: null, p_submitter_notes: null, ...args,
  });
  assert.equal(submitted.error, null, submitted.error?.message);
  const id = submitted.data.id;
  assert.equal((await service.from('venue_submissions').update({ verified_at: new Date().toISOString() }).eq('id', id)).error, null);
  return id;
}

test('anyone reads the directory; only signed-in users seed, in their own name', async () => {
  const row = await seeded({ capacity: 1700 });
  const anonymous = anonClient();
  const read = await anonymous.from('venues').select('id, name, capacity').eq('id', row.id);
  assert.equal(read.error, null);
  assert.deepEqual(read.data, [{ id: row.id, name: row.name, capacity: 1700 }]);
  assert.equal((await stored(row.id)).created_by, seeder.id);

  assert.ok((await anonymous.from('venues').insert({ id: uid('venue'), name: `Anon ${tag()}`, city: 'Leeds' })).error);
  await anonymous.from('venues').update({ name: 'Taken over' }).eq('id', row.id);
  assert.equal((await stored(row.id)).name, row.name);

  const refused = [
    ['another user\'s id', { created_by: other.id }],
    ['shared documents', { spec_pdf_urls: [{ url: 'https://evil.example/x.pdf', filename: 'x.pdf' }] }],
    ['nearby places', { nearby_places: [{ name: 'Pub', category: 'food' }] }],
    ['their fetch time', { nearby_places_fetched_at: new Date().toISOString() }],
  ];
  for (const [what, values] of refused) {
    const attempt = await seeder.client.from('venues').insert({ id: uid('venue'), name: `Seed ${tag()}`, city: 'Leeds', ...values });
    assert.ok(attempt.error, `a seed with ${what} is refused`);
  }
});

test('a seeder can neither change nor delete their own record; a duplicate seed fails with 23505', async () => {
  const row = await seeded();
  await seeder.client.from('venues').update({ name: 'Renamed' }).eq('id', row.id);
  await seeder.client.from('venues').delete().eq('id', row.id);
  assert.equal((await stored(row.id))?.name, row.name);

  const sameNameCity = await other.client.from('venues').insert({ id: uid('venue'), name: ` ${row.name.toUpperCase()} `, city: 'leeds ', country: 'GB' });
  assert.equal(sameNameCity.error?.code, '23505');
  const place = `place-${tag()}`;
  await seeded({ google_place_id: place });
  const samePlace = await other.client.from('venues').insert({ id: uid('venue'), name: `Other ${tag()}`, city: 'York', google_place_id: place });
  assert.equal(samePlace.error?.code, '23505');
});

test('anonymous callers cannot read submissions; every client role is kept off the table', async () => {
  await confirmedSubmission({ p_proposed_data: { name: `Listed ${tag()}`, city: 'Leeds' } });
  for (const client of [anonClient(), seeder.client, chief.client]) {
    const read = await client.from('venue_submissions').select('id').limit(1);
    assert.ok(read.error || read.data.length === 0);
  }
  assert.ok((await anonClient().rpc('admin_list_venue_submissions', { p_status: 'pending' })).error);
});

test('a submission answers only its id, keeps only the form\'s non-empty fields and is listed once confirmed', async () => {
  const name = `Test Hall ${tag()}`;
  const submitted = await anonClient().rpc('public_submit_venue', {
    p_kind: 'new_venue', p_venue_id: null, p_submitter_email: 'a@b.co', p_submitter_name: null,
    p_submitter_relationship: null, p_submitter_notes: null,
    p_proposed_data: { name, city: ' Leeds ', region: '   ', created_by: 'someone', spec_pdf_urls: '[]', 'name; DROP TABLE venues': 'x' },
  });
  assert.equal(submitted.error, null, submitted.error?.message);
  assert.deepEqual(Object.keys(submitted.data), ['id']);
  const row = (await service.from('venue_submissions').select('proposed_data, verification_hash').eq('id', submitted.data.id).single()).data;
  assert.deepEqual(row.proposed_data, { name, city: 'Leeds' });
  assert.equal(row.verification_hash, null, 'no secret exists before the mail');

  const listed = async () => (await chief.client.rpc('admin_list_venue_submissions', { p_status: 'pending' })).data.map((s) => s.id);
  assert.ok(!(await listed()).includes(submitted.data.id), 'unconfirmed submissions wait');
  const verify = await anonClient().rpc('public_verify_venue_submission', { p_token: submitted.data.id });
  assert.match(verify.error?.message ?? '', /not_found/, 'the answered id does not confirm');

  const bad = [
    ['no e-mail', { p_kind: 'new_venue', p_proposed_data: { name: 'X', city: 'Y' }, p_submitter_email: 'nobody' }],
    ['a new venue without a city', { p_kind: 'new_venue', p_proposed_data: { name: 'X' }, p_submitter_email: 'a@b.co' }],
    ['an edit of no record', { p_kind: 'edit_proposal', p_venue_id: 'missing', p_proposed_data: { name: 'X' }, p_submitter_email: 'a@b.co' }],
    ['another kind', { p_kind: 'delete', p_proposed_data: {}, p_submitter_email: 'a@b.co' }],
  ];
  for (const [what, args] of bad) {
    const answer = await anonClient().rpc('public_submit_venue', { p_venue_id: null, p_submitter_name: null,
      p_submitter_relationship: null, p_submitter_notes: null, ...args });
    assert.ok(answer.error, `${what} is refused`);
  }
});

test('administrators\' procedures check the caller on the server', async () => {
  const row = await seeded();
  const submission = await confirmedSubmission({ p_proposed_data: { name: `Queued ${tag()}`, city: 'Leeds' } });
  const calls = [
    ['admin_list_venue_submissions', { p_status: 'pending' }],
    ['admin_approve_venue_submission', { p_submission_id: submission, p_notes: null }],
    ['admin_reject_venue_submission', { p_submission_id: submission, p_notes: null }],
    ['admin_update_venue', { p_venue_id: row.id, p_patch: { name: 'Hijacked' } }],
    ['admin_delete_venue', { p_venue_id: row.id }],
    ['admin_remove_venue_spec_pdf', { p_venue_id: row.id, p_url: 'x' }],
  ];
  for (const [name, args] of calls) {
    const answer = await seeder.client.rpc(name, args);
    assert.match(answer.error?.message ?? '', /not_authorised/, name);
  }
  const after = await stored(row.id);
  assert.equal(after.name, row.name, 'the row stays');
  const pending = (await service.from('venue_submissions').select('status').eq('id', submission).single()).data;
  assert.equal(pending.status, 'pending');
});

test('approving a new venue creates it; rejecting keeps the directory; decisions happen once', async () => {
  const name = `Published ${tag()}`;
  const submission = await confirmedSubmission({ p_proposed_data: { name, city: 'Leeds', capacity: '1,200', website: 'https://hall.example' } });
  const approved = await chief.client.rpc('admin_approve_venue_submission', { p_submission_id: submission, p_notes: null });
  assert.equal(approved.error, null, approved.error?.message);
  assert.equal(approved.data.name, name);
  assert.equal(approved.data.capacity, 1200);
  assert.equal(approved.data.created_by, null);
  assert.deepEqual(approved.data.spec_pdf_urls, []);
  const again = await chief.client.rpc('admin_reject_venue_submission', { p_submission_id: submission, p_notes: null });
  assert.match(again.error?.message ?? '', /submission_not_pending/);

  const rejectedName = `Rejected ${tag()}`;
  const rejected = await confirmedSubmission({ p_proposed_data: { name: rejectedName, city: 'Leeds' } });
  assert.equal((await chief.client.rpc('admin_reject_venue_submission', { p_submission_id: rejected, p_notes: 'duplicate' })).error, null);
  assert.equal((await service.from('venues').select('id').eq('name', rejectedName)).data.length, 0);
  const list = (await chief.client.rpc('admin_list_venue_submissions', { p_status: 'rejected' })).data;
  const card = list.find((s) => s.id === rejected);
  assert.equal(card.review_notes, 'duplicate');
  assert.equal('verification_hash' in card, false);
});

test('an approved edit applies only what the submitter changed, leaving later edits alone', async () => {
  const row = await seeded({ capacity: 500, phone: '0113 1', curfew: '23:00', website: 'https://old.example' });
  // The form is pre-filled: the proposal repeats every value and changes the phone.
  const submission = await confirmedSubmission({ p_kind: 'edit_proposal', p_venue_id: row.id,
    p_proposed_data: { name: row.name, city: 'Leeds', country: 'GB', capacity: '500', phone: '0113 2', curfew: '23:00', website: 'https://old.example' } });
  // Meanwhile an administrator changes the curfew and the website.
  const patched = await chief.client.rpc('admin_update_venue', { p_venue_id: row.id, p_patch: { curfew: '22:30', website: 'https://new.example' } });
  assert.equal(patched.error, null, patched.error?.message);
  const approved = await chief.client.rpc('admin_approve_venue_submission', { p_submission_id: submission, p_notes: null });
  assert.equal(approved.error, null, approved.error?.message);
  const after = await stored(row.id);
  assert.deepEqual([after.phone, after.curfew, after.website, after.capacity], ['0113 2', '22:30', 'https://new.example', 500]);
});

test('administrators\' patches write only directory fields, cast, and answer the row', async () => {
  const row = await seeded();
  const answer = await chief.client.rpc('admin_update_venue', { p_venue_id: row.id, p_patch: {
    capacity: '1,700', latitude: '51.5432', longitude: 'west', region: '  ', postcode: 'LS1 1AA',
    created_by: chief.id, spec_pdf_urls: [{ url: 'https://evil.example' }], id: 'other', 'name = 1; --': 'x',
  } });
  assert.equal(answer.error, null, answer.error?.message);
  assert.equal(answer.data.id, row.id);
  const after = await stored(row.id);
  assert.deepEqual([after.capacity, Number(after.latitude), after.longitude, after.region, after.postcode, after.created_by, after.spec_pdf_urls],
    [1700, 51.5432, null, null, 'LS1 1AA', seeder.id, []]);
  const cases = [['1,200', 1200], ['1 700', 1700], ['about 300', null], ['12.5', null], ['', null]];
  for (const [text, expected] of cases) {
    const patched = await chief.client.rpc('admin_update_venue', { p_venue_id: row.id, p_patch: { capacity: text } });
    assert.equal(patched.data.capacity, expected, `capacity ${JSON.stringify(text)}`);
  }
});

test('a super administrator deletes a record; a second delete is venue_not_found', async () => {
  const row = await seeded();
  assert.equal((await chief.client.rpc('admin_delete_venue', { p_venue_id: row.id })).error, null);
  assert.equal(await stored(row.id), null);
  assert.match((await chief.client.rpc('admin_delete_venue', { p_venue_id: row.id })).error?.message ?? '', /venue_not_found/);
});

test('shared documents: only this server\'s stored files under the venue\'s folder are appended; removal takes the file', async () => {
  const row = await seeded();
  const path = `${row.id}/${Date.now()}-Tech_Rider_v2_final_.pdf`;
  const bucket = seeder.client.storage.from('venue-specs');
  const upload = await bucket.upload(path, new Blob(['%PDF-1.4'], { type: 'application/pdf' }), { contentType: 'application/pdf' });
  assert.equal(upload.error, null, upload.error?.message);
  const url = bucket.getPublicUrl(path).data.publicUrl;
  assert.ok(url.startsWith(`${backendUrl}/storage/v1/object/public/venue-specs/${row.id}/`));

  const outside = [
    'https://evil.example/storage/v1/object/public/venue-specs/' + path,
    `${backendUrl}/storage/v1/object/public/venue-specs/other-venue/x.pdf`,
    `${backendUrl}/storage/v1/object/public/venue-specs/${row.id}/never-stored.pdf`,
    `${backendUrl}/storage/v1/object/public/venue-specs/${row.id}/../x.pdf`,
    'javascript:alert(1)',
  ];
  for (const p_url of outside) {
    const answer = await seeder.client.rpc('append_venue_spec_pdf', { p_venue_id: row.id, p_url, p_filename: 'x.pdf' });
    assert.match(answer.error?.message ?? '', /invalid_url/, p_url);
  }
  const shared = await other.client.rpc('append_venue_spec_pdf', { p_venue_id: row.id, p_url: url, p_filename: 'Tech Rider v2 (final).pdf' });
  assert.equal(shared.error, null, shared.error?.message);
  const [entry] = (await stored(row.id)).spec_pdf_urls;
  assert.deepEqual({ ...entry, uploaded_at: typeof entry.uploaded_at }, { url, filename: 'Tech Rider v2 (final).pdf', uploaded_by: other.id, uploaded_at: 'string' });
  assert.equal((await fetch(url)).status, 200);
  const [[blobKey]] = ownerRows("SELECT blob_key FROM storage.objects WHERE bucket_id = 'venue-specs' AND name = :'name'", { name: path });
  const bytesOnDisk = join(root, '.local/backend/storage', blobKey);
  assert.ok(fs.existsSync(bytesOnDisk), 'the bytes are on disk while the document is shared');

  const removed = await chief.client.rpc('admin_remove_venue_spec_pdf', { p_venue_id: row.id, p_url: url });
  assert.equal(removed.error, null, removed.error?.message);
  assert.deepEqual(removed.data.spec_pdf_urls, []);
  assert.equal((await fetch(url)).status >= 400, true, 'the stored file is gone');
  await housekeepingUntil(() => !fs.existsSync(bytesOnDisk));
  assert.equal(fs.existsSync(bytesOnDisk), false, 'its bytes are deleted from the disk too');
});

test('a submission never confirmed is deleted after venue_submission_keep_days (14); confirmed ones and recent ones stay', async () => {
  const submit = async () => (await anonClient().rpc('public_submit_venue', {
    p_kind: 'new_venue', p_venue_id: null, p_proposed_data: { name: `Hall ${tag()}`, city: 'Leeds' }, p_submitter_email: 'a@b.co',
    p_submitter_name: null, p_submitter_relationship: null, p_submitter_notes: null,
  })).data.id;
  const stale = await submit();
  const recent = await submit();
  const confirmedLongAgo = await confirmedSubmission({ p_proposed_data: { name: `Hall ${tag()}`, city: 'Leeds' } });
  // Submitted fifteen days ago (the row's time stamps are kept by a trigger, which this set-up steps around).
  ownerRows(`SET session_replication_role = replica;
    UPDATE public.venue_submissions SET created_at = now() - interval '15 days' WHERE id IN (:'stale', :'confirmed');
    SET session_replication_role = origin; SELECT 1`, { stale, confirmed: confirmedLongAgo });
  const kept = (id) => Number(ownerRows("SELECT count(*) FROM public.venue_submissions WHERE id = :'id'", { id })[0][0]);
  await housekeepingUntil(() => kept(stale) === 0);
  assert.deepEqual([stale, recent, confirmedLongAgo].map(kept), [0, 1, 1]);
});

test('storage "venue-specs": files only under a venue; users store PDFs; page types are stored as plain bytes', async () => {
  const row = await seeded();
  const put = (client, path, type, body = 'x') => client.storage.from('venue-specs').upload(path, new Blob([body], { type }), { contentType: type });
  const cases = [
    ['a user\'s PDF under a venue', seeder, `${row.id}/a.pdf`, 'application/pdf', true],
    ['a user\'s PDF outside any venue', seeder, `nowhere-${tag()}/a.pdf`, 'application/pdf', false],
    ['a user\'s PDF in a sub-folder', seeder, `${row.id}/deep/a.pdf`, 'application/pdf', false],
    ['a user\'s picture', seeder, `${row.id}/a.png`, 'image/png', false],
    ['an administrator\'s picture', chief, `${row.id}/b.png`, 'image/png', true],
    ['an administrator\'s spreadsheet', chief, `${row.id}/b.xlsx`, 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', true],
    ['an administrator\'s HTML page', chief, `${row.id}/b.html`, 'text/html', true],
    ['a user\'s HTML page', seeder, `${row.id}/c.html`, 'text/html', false],
    ['an administrator\'s SVG', chief, `${row.id}/b.svg`, 'image/svg+xml', true],
  ];
  for (const [what, who, path, type, allowed] of cases) {
    const answer = await put(who.client, path, type);
    assert.equal(answer.error === null, allowed, `${what}: ${answer.error?.message}`);
  }
  for (const name of ['b.html', 'b.svg']) {
    const served = await fetch(`${backendUrl}/storage/v1/object/public/venue-specs/${row.id}/${name}`);
    assert.equal(served.headers.get('content-type'), 'application/octet-stream', name);
  }
});

test('nearby places are appended by signed-in users, only in the known categories', async () => {
  const row = await seeded();
  const added = await seeder.client.rpc('append_venue_nearby_place', { p_venue_id: row.id,
    p_place: { name: ' Late Café ', address: 'Corner of X and Y', category: 'coffee', notes: '' } });
  assert.equal(added.error, null, added.error?.message);
  const [place] = (await stored(row.id)).nearby_places;
  assert.deepEqual([place.name, place.address, place.category, place.source, place.notes], ['Late Café', 'Corner of X and Y', 'coffee', 'user', null]);
  const refused = [
    [seeder.client, { name: 'Bar', category: 'nightclub' }, /invalid_category/],
    [seeder.client, { name: '  ', category: 'food' }, /name_required/],
    [anonClient(), { name: 'Bar', category: 'food' }, /./],
  ];
  for (const [client, p_place, message] of refused) {
    assert.match((await client.rpc('append_venue_nearby_place', { p_venue_id: row.id, p_place })).error?.message ?? '', message);
  }
  assert.equal((await stored(row.id)).nearby_places.length, 1);
});
