// Artist, crew, contact, vehicle, access-request, team, invitation, grant,
// message and profile fields round-trip unchanged; invitation tokens are
// unique; bank details reach only the artist's owner, admins and super
// administrators; recorded push messages only their sender.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { serviceClient, signedInUser, uid } from './support/backend.mjs';

let owner;
let artistId;
// A row naming a tour needs the tour.
let tourId;
const service = serviceClient();

before(async () => {
  owner = await signedInUser('records-owner');
  artistId = uid('artist');
  assert.equal((await owner.client.from('artists').insert({ id: artistId, name: `Records ${artistId}`, owner_email: owner.email })).error, null);
  tourId = uid('tour');
  assert.equal((await service.from('tours').insert({ id: tourId, name: 'Records tour' })).error, null);
});

test('the new fields round-trip unchanged', async () => {
  const when = '2026-05-01T09:30:00.250Z';
  const cases = [
    ['artists', { name: `Billing ${uid()}`, is_deleted: false, deleted_at: when, billing_name: 'Band Ltd', company_number: '01234567', vat_number: 'GB123',
      billing_address: '1 Road\nTown', invoice_email: 'inv@example.test', payment_terms_days: 30, billing_currency: 'EUR' }],
    ['crew_members', { artist_name: 'Band', crew_name: 'Sam', role: 'Tour Manager', show_day_rate: 250.5, travel_day_rate: 0, per_diem_rate: 30,
      home_location: 'Leeds', home_latitude: 53.8008, home_longitude: -1.5491, nearest_major_station: 'Leeds', notes: 'vegan' }],
    ['crew_members', { artist_name: 'Band', crew_name: 'Kit', home_latitude: null, home_longitude: null }],
    ['artist_contacts', { artist_id: 'a1', role: 'Agent', name: 'Ann', email: 'ann@example.test', phone: '+44 1', sort_order: 2 }],
    ['artist_access_requests', { artist_id: 'a1', artist_name: 'Band', requester_user_email: 'r@example.test', requester_user_name: 'R',
      requested_role: 'editor', message: '', status: 'approved', resolved_at: when, resolved_by_user_email: 'o@example.test' }],
    ['tour_module_links', { tour_id: tourId, module_name: 'merch', enabled_at: when, enabled_by: 'o@example.test' }],
    ['artist_vehicles', { artist_id: 'a1', name: 'Splitter', vehicle_reg: 'AB12 CDE', vehicle_type: 'van', height_m: 2.6, width_m: 2.1, length_m: 6.5,
      weight_t: 3.5, axles: 2, has_trailer: true, default_avoid_tolls: false, default_avoid_motorways: true, default_avoid_ferries: false, is_archived: false }],
    ['task_templates', { artist_id: 'a1', is_active: true, applies_to_day_types: ['show_day'] }],
    ['teams', { name: 'Ann Team', owner_user_id: 'u1', owner_email: 'ann@example.test' }],
    ['team_members', { team_id: 'team1', user_id: 'u2', user_email: 'b@example.test', member_role: 'viewer', invited_by_user_id: 'u1', joined_date: when }],
    ['invitations', { team_id: 'team1', invited_email: 'New@Example.test', invited_role: 'editor', invited_by_user_id: 'u1', invited_by_name: 'Ann',
      token: uid('token'), status: 'accepted', artist_id: 'a1', artist_name: 'Band', allowed_modules: ['budgeting', 'merch'], accepted_at: null, accepted_date: when }],
    ['artist_permissions', { artist_id: 'a1', artist_name: 'Band', user_email: 'b@example.test', user_name: 'B', user_id: 'u2', permission_level: 'editor',
      allowed_modules: ['tourvane'], module: 'budgeting', permission: 'edit', assigned_by_email: 'ann@example.test' }],
    ['messages', { sender_email: 's@example.test', sender_name: 'S', recipient_email: 'admin', subject: 'Help', body: 'line 1\nline 2', status: 'read',
      admin_reply: 'Done', replied_at: when }],
    ['profiles', { email: uid('p') + '@example.test', status: 'disabled' }],
  ];
  for (const [table, fields] of cases) {
    const row = { id: uid('row'), ...fields };
    const inserted = await service.from(table).insert(row).select(Object.keys(row).join(',')).single();
    assert.equal(inserted.error, null, `${table}: ${inserted.error?.message}`);
    assert.deepEqual(inserted.data, row, table);
    const read = await service.from(table).select(Object.keys(row).join(',')).eq('id', row.id).single();
    assert.deepEqual(read.data, row, table);
  }
});

test('a new access request is pending; an invitation token names one invitation', async () => {
  const request = await service.from('artist_access_requests').insert({ id: uid('req'), artist_id: artistId }).select('status').single();
  assert.equal(request.data.status, 'pending');
  const token = uid('token');
  assert.equal((await service.from('invitations').insert({ id: uid('inv'), token })).error, null);
  const again = await service.from('invitations').insert({ id: uid('inv'), token });
  assert.equal(again.error?.code, '23505');
});

test('bank details are read and written only by the owner, artist admins and super administrators', async () => {
  const [admin, editor, grantee, stranger, superAdmin] = await Promise.all(
    ['bank-admin', 'bank-editor', 'bank-grantee', 'bank-stranger', 'bank-super'].map((tag) => signedInUser(tag)));
  await service.from('user_roles').insert({ id: uid('role'), email: superAdmin.email, role: 'super_admin' });
  await service.from('artist_members').insert([
    { id: uid('m'), artist_id: artistId, user_id: admin.id, role: 'admin' },
    { id: uid('m'), artist_id: artistId, user_id: editor.id, role: 'editor' },
  ]);
  await service.from('artist_permissions').insert({ id: uid('g'), artist_id: artistId, user_email: grantee.email, permission_level: 'editor' });

  const details = { id: uid('bank'), artist_id: artistId, bank_account_name: 'Band Ltd', bank_sort_code: '00-11-22', bank_account_number: '12345678',
    bank_iban: 'GB00TEST', bank_swift_bic: 'TESTGB2L' };
  assert.equal((await owner.client.from('artist_bank_details').insert(details)).error, null);

  for (const user of [owner, admin, superAdmin]) {
    const read = await user.client.from('artist_bank_details').select('*').eq('artist_id', artistId);
    assert.equal(read.data?.length, 1, user.email);
    assert.equal(read.data[0].bank_account_number, '12345678');
  }
  const changed = await admin.client.from('artist_bank_details').update({ bank_sort_code: '99-99-99' }).eq('id', details.id).select('bank_sort_code');
  assert.deepEqual(changed.data, [{ bank_sort_code: '99-99-99' }]);

  for (const user of [editor, grantee, stranger]) {
    // Editors and grantees read the artist itself, never its bank details.
    assert.deepEqual((await user.client.from('artist_bank_details').select('*').eq('artist_id', artistId)).data, [], user.email);
    const update = await user.client.from('artist_bank_details').update({ bank_iban: 'XX' }).eq('id', details.id).select('id');
    assert.deepEqual(update.data ?? [], [], user.email);
    const insert = await user.client.from('artist_bank_details').insert({ id: uid('bank'), artist_id: artistId });
    assert.equal(insert.error?.code, '42501', user.email);
    const removed = await user.client.from('artist_bank_details').delete().eq('id', details.id).select('id');
    assert.deepEqual(removed.data ?? [], [], user.email);
  }
  assert.equal((await editor.client.from('artists').select('id').eq('id', artistId)).data.length, 1);
  const kept = await service.from('artist_bank_details').select('bank_iban').eq('id', details.id).single();
  assert.equal(kept.data.bank_iban, 'GB00TEST');
});

test('recorded push messages are read only by their sender and written only by the server', async () => {
  const stranger = await signedInUser('push-stranger');
  const id = uid('push');
  await service.from('push_messages').insert({ id, sender_user_id: owner.id, recipient_user_ids: [owner.id], title: 'T', outcome: 'no_devices' });
  assert.equal((await owner.client.from('push_messages').select('id').eq('id', id)).data.length, 1);
  assert.deepEqual((await stranger.client.from('push_messages').select('id').eq('id', id)).data, []);
  const forged = await owner.client.from('push_messages').insert({ id: uid('push'), sender_user_id: owner.id, recipient_user_ids: [], outcome: 'sent' });
  assert.ok(forged.error, 'request roles cannot record push messages');
  const rewritten = await owner.client.from('push_messages').update({ outcome: 'sent' }).eq('id', id).select('id');
  assert.ok(rewritten.error || rewritten.data.length === 0);
});
