// Access requests as the artist pages use them: a requester asks, the artist's managers resolve the
// request and grant the role; nobody else reads or changes it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { serviceClient, signedInUser, uid } from './support/backend.mjs';

const service = serviceClient();

test('an access request is asked by the requester and resolved, with its grant, by the artist managers only', async () => {
  const [owner, viewer, requester, stranger] = await Promise.all(
    ['acc-owner', 'acc-viewer', 'acc-requester', 'acc-stranger'].map((tag) => signedInUser(tag)));
  const artistId = uid('artist');
  const artistName = `Requested ${artistId}`;
  assert.equal((await service.from('artists').insert({ id: artistId, name: artistName, owner_email: owner.email })).error, null);
  assert.equal((await service.from('artist_members').insert({ id: uid('m'), artist_id: artistId, user_id: viewer.id, role: 'viewer' })).error, null);

  // Sent as the request dialog sends it: no status.
  const requestId = uid('req');
  const asked = await requester.client.from('artist_access_requests')
    .insert({ id: requestId, artist_id: artistId, artist_name: artistName, requester_user_email: requester.email,
      requester_user_name: 'Rita Requester', requested_role: 'editor', message: 'Tour manager' })
    .select('status').single();
  assert.equal(asked.error, null);
  assert.equal(asked.data.status, 'pending');
  const own = await requester.client.from('artist_access_requests').select('id,status').eq('artist_id', artistId);
  assert.deepEqual(own.data, [{ id: requestId, status: 'pending' }]);

  // Neither a stranger, the requester nor a viewer of the artist resolves it or grants the role.
  assert.deepEqual((await stranger.client.from('artist_access_requests').select('id').eq('id', requestId)).data, []);
  const approve = { status: 'approved', resolved_at: new Date().toISOString() };
  for (const user of [stranger, requester, viewer]) {
    const changed = await user.client.from('artist_access_requests').update({ ...approve, resolved_by_user_email: user.email }).eq('id', requestId).select('id');
    assert.ok(changed.error || changed.data.length === 0, `${user.email} resolved the request`);
    const granted = await user.client.from('artist_permissions')
      .insert({ id: uid('g'), artist_id: artistId, artist_name: artistName, user_email: requester.email, permission_level: 'editor' });
    assert.ok(granted.error, `${user.email} granted the role`);
  }
  assert.equal((await service.from('artist_access_requests').select('status').eq('id', requestId).single()).data.status, 'pending');

  // The owner approves: the grant, then the request.
  const grantId = uid('g');
  const grant = await owner.client.from('artist_permissions').insert({ id: grantId, artist_id: artistId, artist_name: artistName,
    user_email: requester.email, user_name: 'Rita Requester', permission_level: 'editor', assigned_by_email: owner.email });
  assert.equal(grant.error, null);
  const resolved = await owner.client.from('artist_access_requests')
    .update({ ...approve, resolved_by_user_email: owner.email }).eq('id', requestId).select('status,resolved_at,resolved_by_user_email');
  assert.equal(resolved.error, null);
  assert.equal(resolved.data.length, 1);
  assert.equal(resolved.data[0].status, 'approved');
  assert.ok(resolved.data[0].resolved_at);

  // The requester sees the outcome and holds the grant; a stranger sees neither.
  assert.equal((await requester.client.from('artist_access_requests').select('status').eq('id', requestId).single()).data.status, 'approved');
  assert.deepEqual((await requester.client.from('artist_permissions').select('permission_level').eq('id', grantId)).data, [{ permission_level: 'editor' }]);
  assert.deepEqual((await stranger.client.from('artist_permissions').select('id').eq('id', grantId)).data, []);
});

test('a request a client sends already resolved, or in another name, is stored as the caller\'s pending request', async () => {
  const [owner, requester] = await Promise.all(['acc-owner2', 'acc-requester2'].map((tag) => signedInUser(tag)));
  const artistId = uid('artist');
  assert.equal((await service.from('artists').insert({ id: artistId, name: `Forged ${artistId}`, owner_email: owner.email })).error, null);
  const forged = [
    { status: 'approved', resolved_at: new Date().toISOString(), resolved_by_user_email: owner.email, requester_user_email: requester.email },
    { requester_user_email: owner.email },
    { requester_user_email: requester.email.toUpperCase(), status: 'denied' },
  ];
  for (const fields of forged) {
    const sent = await requester.client.from('artist_access_requests')
      .insert({ id: uid('req'), artist_id: artistId, requested_role: 'editor', ...fields })
      .select('status,resolved_at,resolved_by_user_email,requester_user_email').single();
    assert.equal(sent.error, null);
    assert.deepEqual(sent.data, { status: 'pending', resolved_at: null, resolved_by_user_email: null, requester_user_email: requester.email }, JSON.stringify(fields));
  }
});
