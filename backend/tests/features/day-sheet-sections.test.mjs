// The day sheet's contacts, notes, attachments, venue details and guest list: who reads and writes which rows,
// and which stored files an attachment opens to whom.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';

import { signedInUser, uid, joinByInvitation } from './support/backend.mjs';
import { objectAddress, readable } from './support/files.mjs';

let owner;
let editor;
let viewer;
let other;
let commenter;
let stranger;
let tourId;
let dateId;

before(async () => {
  [owner, editor, viewer, other, commenter, stranger] = await Promise.all(
    ['ds-owner', 'ds-editor', 'ds-viewer', 'ds-other', 'ds-commenter', 'ds-stranger'].map((tag) => signedInUser(tag)));
  const artistId = uid('artist');
  tourId = uid('tour');
  dateId = uid('date');
  assert.equal((await owner.client.from('artists').insert({ id: artistId, name: `Sections ${artistId}`, owner_email: owner.email })).error, null);
  assert.equal((await owner.client.from('tours').insert({ id: tourId, name: 'Sections tour', artist_id: artistId })).error, null);
  assert.equal((await owner.client.from('tour_dates').insert({ id: dateId, tour_id: tourId, date: '2026-06-10' })).error, null);
  for (const [person, tour_role] of [[editor, 'editor'], [viewer, 'viewer'], [other, 'viewer'], [commenter, 'commenter']]) {
    await joinByInvitation(owner, person, 'tour_members', { id: uid('tm'), tour_id: tourId, tour_role });
  }
});

const day = () => ({ tour_id: tourId, venue_id: dateId, tour_date_id: dateId });
const ids = async (user, table) => ((await user.client.from(table).select('id').eq('tour_id', tourId)).data ?? []).map((row) => row.id);
const sees = async (user, table, id) => (await ids(user, table)).includes(id);
const insert = (user, table, row) => user.client.from(table).insert(row);
const stored = async (table, id) => (await owner.client.from(table).select('*').eq('id', id).maybeSingle()).data;

test('a viewer submits a pending note that only they and the editors read; approved notes follow their visibility', async () => {
  const pending = uid('note');
  assert.equal((await insert(viewer, 'tourvane_notes', {
    id: pending, ...day(), section: 'general', content: '<p>Rider</p>', status: 'pending', submitted_by: viewer.email,
    visibility_mode: 'everyone', visible_user_ids: [],
  })).error, null);
  assert.equal(await sees(viewer, 'tourvane_notes', pending), true);
  assert.equal(await sees(editor, 'tourvane_notes', pending), true);
  assert.equal(await sees(other, 'tourvane_notes', pending), false);
  assert.equal(await sees(stranger, 'tourvane_notes', pending), false);

  // Approval by an editor opens it to everyone on the tour.
  assert.equal((await editor.client.from('tourvane_notes').update({ status: 'approved' }).eq('id', pending)).error, null);
  assert.equal(await sees(other, 'tourvane_notes', pending), true);

  const legacy = uid('note');
  const private_ = uid('note');
  assert.equal((await insert(editor, 'tourvane_notes', [
    { id: legacy, ...day(), section: 'stage', content: 'No status' },
    { id: private_, ...day(), section: 'stage', content: 'Only other', status: 'approved', visibility_mode: 'selected_users', visible_user_ids: [other.id] },
  ])).error, null);
  assert.deepEqual([await sees(viewer, 'tourvane_notes', legacy), await sees(viewer, 'tourvane_notes', private_)], [true, false]);
  assert.equal(await sees(other, 'tourvane_notes', private_), true);
});

const REFUSED_NOTES = [
  ['approved by a viewer', (user) => ({ status: 'approved', submitted_by: user.email })],
  ['pending under someone else', () => ({ status: 'pending', submitted_by: 'someone@example.test' })],
  ['pending for selected users', (user) => ({ status: 'pending', submitted_by: user.email, visibility_mode: 'selected_users', visible_user_ids: [user.id] })],
  ['without a status', (user) => ({ submitted_by: user.email })],
];
for (const [what, fields] of REFUSED_NOTES) {
  test(`a viewer's note ${what} is refused`, async () => {
    const answer = await insert(viewer, 'tourvane_notes', { id: uid('note'), ...day(), section: 'general', content: 'x', ...fields(viewer) });
    assert.equal(answer.error?.code, '42501');
  });
}

test('a commenter submits like a viewer; the submitter withdraws their pending note, not an approved one or another\'s', async () => {
  const mine = uid('note');
  const theirs = uid('note');
  assert.equal((await insert(commenter, 'tourvane_notes', { id: mine, ...day(), section: 'general', content: 'c', status: 'pending', submitted_by: commenter.email, visibility_mode: 'everyone' })).error, null);
  assert.equal((await insert(viewer, 'tourvane_notes', { id: theirs, ...day(), section: 'general', content: 'v', status: 'pending', submitted_by: viewer.email, visibility_mode: 'everyone' })).error, null);
  // Editing stays with the editors.
  await commenter.client.from('tourvane_notes').update({ content: 'changed' }).eq('id', mine);
  assert.equal((await stored('tourvane_notes', mine)).content, 'c');
  await commenter.client.from('tourvane_notes').delete().eq('id', theirs);
  assert.notEqual(await stored('tourvane_notes', theirs), null);
  await commenter.client.from('tourvane_notes').delete().eq('id', mine);
  assert.equal(await stored('tourvane_notes', mine), null);

  await editor.client.from('tourvane_notes').update({ status: 'approved' }).eq('id', theirs);
  await viewer.client.from('tourvane_notes').delete().eq('id', theirs);
  assert.notEqual(await stored('tourvane_notes', theirs), null);
});

for (const table of ['tourvane_contacts', 'tourvane_venue_details']) {
  test(`${table}: editors write and read all; viewers read rows for everyone or listing them; strangers nothing`, async () => {
    const open = uid('row');
    const listed = uid('row');
    const hiding = uid('row');
    assert.equal((await insert(editor, table, [
      { id: open, ...day(), visibility_mode: 'everyone', visible_user_ids: [] },
      { id: listed, ...day(), visibility_mode: 'selected_users', visible_user_ids: [other.id] },
      { id: hiding, ...day(), visibility_mode: 'canonical_hidden' },
    ])).error, null);
    assert.deepEqual(
      await Promise.all([open, listed, hiding].map((id) => sees(viewer, table, id))),
      [true, false, true],
    );
    assert.equal(await sees(other, table, listed), true);
    assert.equal(await sees(editor, table, listed), true);
    assert.deepEqual(await ids(stranger, table), []);
    assert.equal((await insert(viewer, table, { id: uid('row'), ...day() })).error?.code, '42501');
    // Being the creator opens nothing: the editor's row in a tour they left.
    assert.equal((await insert(stranger, table, { id: uid('row'), ...day() })).error?.code, '42501');
  });
}

test('an attachment for selected e-mails is read by those users only, whatever their role, with its stored file', async () => {
  const path = `day-sheets/${uid('f')}/Set_list_(final)-_night-.pdf`;
  const upload = await editor.client.storage.from('uploads').upload(path, new Blob(['%PDF-1.4'], { type: 'application/pdf' }), { contentType: 'application/pdf' });
  assert.equal(upload.error, null);
  const id = uid('att');
  // Written without reading back: the editor is not on the list.
  const write = await insert(editor, 'tourvane_attachments', {
    id, ...day(), file_name: 'Set_list_(final)-_night-.pdf', file_type: 'application/pdf', file_url: objectAddress(path),
    uploaded_by: editor.id, visible_to: [viewer.email.toUpperCase()],
  });
  assert.equal(write.error, null);
  assert.deepEqual(
    await Promise.all([viewer, editor, owner, other, stranger].map((user) => sees(user, 'tourvane_attachments', id))),
    [true, false, false, false, false],
  );
  assert.deepEqual(await readable(viewer, path), [true, true]);
  assert.deepEqual(await readable(other, path), [false, false]);
  assert.deepEqual(await readable(stranger, path), [false, false]);
  assert.deepEqual(await ids(stranger, 'tourvane_attachments'), []);
});

test('an attachment names only a file its writer uploaded or one already attached in the tour', async () => {
  const path = `day-sheets/${uid('f')}/owned-by-owner.pdf`;
  assert.equal((await owner.client.storage.from('uploads').upload(path, new Blob(['x']), { contentType: 'application/pdf' })).error, null);
  const borrowed = await insert(editor, 'tourvane_attachments', { id: uid('att'), ...day(), file_url: path, file_name: 'x.pdf' });
  assert.equal(borrowed.error?.code, '42501');

  assert.equal((await insert(owner, 'tourvane_attachments', { id: uid('att'), ...day(), file_url: path, file_name: 'x.pdf' })).error, null);
  const again = await insert(editor, 'tourvane_attachments', { id: uid('att'), ...day(), file_url: objectAddress(path), file_name: 'x.pdf' });
  assert.equal(again.error, null);

  const outside = await insert(editor, 'tourvane_attachments', { id: uid('att'), ...day(), file_url: 'https://example.test/spec.pdf', file_name: 'spec.pdf' });
  assert.equal(outside.error, null);
});

test('guest list: viewers add pending guests under their own address; approvers confirm; requesters edit while pending', async () => {
  const guest = uid('guest');
  assert.equal((await insert(viewer, 'guest_list_entries', { id: guest, ...day(), guest_name: 'Ann', plus_ones: 2, status: 'pending', requested_by: viewer.email })).error, null);
  const REFUSED = [
    ['confirmed by a viewer', { status: 'confirmed', requested_by: viewer.email }],
    ['under someone else', { status: 'pending', requested_by: other.email }],
  ];
  for (const [, fields] of REFUSED) {
    assert.equal((await insert(viewer, 'guest_list_entries', { id: uid('guest'), ...day(), guest_name: 'X', ...fields })).error?.code, '42501');
  }
  // An editor is no approver.
  assert.equal((await insert(editor, 'guest_list_entries', { id: uid('guest'), ...day(), guest_name: 'E', status: 'confirmed', requested_by: editor.email })).error?.code, '42501');
  await editor.client.from('guest_list_entries').update({ status: 'confirmed' }).eq('id', guest);
  assert.equal((await stored('guest_list_entries', guest)).status, 'pending');

  // The requester edits while pending, and cannot confirm.
  await viewer.client.from('guest_list_entries').update({ plus_ones: 1 }).eq('id', guest);
  await viewer.client.from('guest_list_entries').update({ status: 'confirmed' }).eq('id', guest);
  assert.deepEqual((({ plus_ones, status }) => ({ plus_ones, status }))(await stored('guest_list_entries', guest)), { plus_ones: 1, status: 'pending' });
  // Another viewer neither edits nor deletes it.
  await other.client.from('guest_list_entries').delete().eq('id', guest);
  assert.notEqual(await stored('guest_list_entries', guest), null);

  assert.equal((await owner.client.from('guest_list_entries').update({ status: 'confirmed' }).eq('id', guest)).error, null);
  assert.equal((await stored('guest_list_entries', guest)).status, 'confirmed');
  await viewer.client.from('guest_list_entries').update({ plus_ones: 5 }).eq('id', guest);
  assert.equal((await stored('guest_list_entries', guest)).plus_ones, 1);
  await viewer.client.from('guest_list_entries').delete().eq('id', guest);
  assert.equal(await stored('guest_list_entries', guest), null);
});

test('guest entries for selected e-mails are read by those users only; limits are read by viewers and set by editors', async () => {
  const guest = uid('guest');
  assert.equal((await insert(owner, 'guest_list_entries', { id: guest, ...day(), guest_name: 'VIP', status: 'confirmed', requested_by: owner.email, visible_to: [other.email] })).error, null);
  assert.deepEqual(await Promise.all([other, viewer, editor, owner].map((user) => sees(user, 'guest_list_entries', guest))), [true, false, false, false]);

  const limit = uid('limit');
  assert.equal((await insert(viewer, 'guest_list_limits', { id: limit, ...day(), max_guests: 4 })).error?.code, '42501');
  assert.equal((await insert(editor, 'guest_list_limits', { id: limit, ...day(), max_guests: 4 })).error, null);
  assert.equal(await sees(viewer, 'guest_list_limits', limit), true);
  assert.equal(await sees(stranger, 'guest_list_limits', limit), false);
});
