// Edge functions through the real functions client: the access functions the
// first pages call, callers with and without a session, unknown functions and
// providers that are not configured.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { anonClient, backendUrl, publicKey, serviceClient, signToken, signedInUser, uid } from './support/backend.mjs';

const mounted = (await fetch(`${backendUrl}/functions/v1/checkUserAdminStatus`, { method: 'POST', headers: { apikey: publicKey } })).status !== 404;
const options = { skip: !mounted && 'edge functions are not mounted in this server build' };

// The failed call's status and JSON body, as a page reads them from error.context.
async function failure(result) {
  assert.equal(result.data, null);
  assert.ok(result.error, 'the call failed');
  assert.equal(result.error.name, 'FunctionsHttpError');
  return { status: result.error.context.status, body: await result.error.context.json() };
}

async function insert(table, row) {
  const { error } = await serviceClient().from(table).insert(row);
  if (error) throw new Error(`${table}: ${error.message}`);
}

test('resolveModuleAccess answers from memberships, grants and ownership', options, async () => {
  const member = await signedInUser('fn-member');
  const admin = await signedInUser('fn-admin');
  const owner = await signedInUser('fn-owner');
  const stranger = await signedInUser('fn-stranger');
  const artistId = uid('artist');
  const artistName = `Band ${artistId}`;
  await insert('artists', { id: artistId, name: artistName, owner_email: owner.email.toUpperCase() });
  const tourId = uid('tour');
  await insert('tours', { id: tourId, name: 'Tour', artist_id: artistId });
  const memberId = uid('member');
  await insert('artist_members', { id: memberId, artist_id: artistId, user_id: member.id, role: 'editor' });
  await insert('artist_members', { id: uid('member'), artist_id: artistId, user_id: admin.id, role: 'admin' });
  await insert('user_module_access', { id: uid('grant'), artist_member_id: memberId, module: 'budgeting' });

  const ask = (user, body) => user.client.functions.invoke('resolveModuleAccess', { body });
  const cases = [
    [member, { artist_name: artistName, module_key: 'budgeting' }, true, 'Module access granted via user_module_access'],
    [member, { artist_name: artistName, module_key: 'merch' }, false, 'No merch module access for this user'],
    [member, { artist_name: '', tour_id: tourId, module_key: 'budgeting' }, true, 'Module access granted via user_module_access'],
    [admin, { artist_name: artistName, module_key: 'merch' }, true, 'Artist admin has full access'],
    [owner, { artist_name: artistName, module_key: 'advance' }, true, 'Artist owner has full access'],
    [stranger, { artist_name: artistName, module_key: 'budgeting' }, false, 'User is not a member of this artist'],
    [member, { artist_name: `No such ${artistId}`, module_key: 'budgeting' }, false, 'Could not determine artist'],
  ];
  for (const [user, body, allowed, reason] of cases) {
    const { data, error } = await ask(user, body);
    assert.equal(error, null, `${user.email} ${JSON.stringify(body)}`);
    assert.deepEqual(data, { allowed, reason, module: body.module_key }, `${user.email} ${JSON.stringify(body)}`);
  }
  const debug = await ask(member, { artist_name: artistName, module_key: 'riders', debug: true });
  assert.equal(debug.data.debug.memberId, memberId);

  const bad = await failure(await ask(member, { artist_name: artistName, module_key: 'everything' }));
  assert.equal(bad.status, 400);
  assert.match(bad.body.error, /module_key/);
});

test('calls without a session get answers for nobody', options, async () => {
  const anon = anonClient();
  const access = await anon.functions.invoke('resolveModuleAccess', { body: { artist_name: 'x', module_key: 'merch' } });
  assert.deepEqual(access.data, { allowed: false, reason: 'Not authenticated', module: 'merch' });
  assert.deepEqual((await anon.functions.invoke('checkUserAdminStatus')).data, { is_admin: false, is_super_admin: false });
  const deletion = await failure(await anon.functions.invoke('admin-delete-user', { body: { targetUserId: 'x' } }));
  assert.equal(deletion.status, 401);

  // A forged or expired token never reaches a function.
  const expired = signToken({ sub: '00000000-0000-4000-8000-000000000000', role: 'authenticated', aud: 'authenticated', exp: 1 });
  const response = await fetch(`${backendUrl}/functions/v1/checkUserAdminStatus`, {
    method: 'POST', headers: { apikey: publicKey, Authorization: `Bearer ${expired}` },
  });
  assert.equal(response.status, 401);
  assert.ok((await response.json()).error);
});

test('only administrators delete users, and never themselves', options, async () => {
  const admin = await signedInUser('fn-deleter');
  const victim = await signedInUser('fn-victim');
  const bystander = await signedInUser('fn-bystander');

  assert.deepEqual((await admin.client.functions.invoke('checkUserAdminStatus')).data, { is_admin: false, is_super_admin: false });
  const refused = await failure(await bystander.client.functions.invoke('admin-delete-user', { body: { targetUserId: victim.id } }));
  assert.equal(refused.status, 403);
  assert.equal(refused.body.error, 'Only administrators can delete users');

  const { error } = await serviceClient().from('profiles').update({ role: 'admin' }).eq('id', admin.id);
  assert.equal(error, null);
  assert.equal((await admin.client.functions.invoke('checkUserAdminStatus')).data.is_admin, true);

  // The victim holds a grant on an artist the administrator owns.
  const artistId = uid('artist');
  await insert('artists', { id: artistId, name: `Band ${artistId}`, owner_email: admin.email });
  await insert('artist_permissions', { id: uid('grant'), artist_id: artistId, user_email: victim.email });

  assert.equal((await failure(await admin.client.functions.invoke('admin-delete-user', { body: {} }))).status, 400);
  assert.equal((await failure(await admin.client.functions.invoke('admin-delete-user', { body: { targetUserId: admin.id } }))).status, 400);
  const deleted = await admin.client.functions.invoke('admin-delete-user', { body: { targetUserId: victim.id } });
  assert.deepEqual(deleted, { data: { success: true }, error: null, response: deleted.response });
  const again = await failure(await admin.client.functions.invoke('admin-delete-user', { body: { targetUserId: victim.id } }));
  assert.equal(again.status, 404);
  const signIn = await anonClient().auth.signInWithPassword({ email: victim.email, password: victim.password });
  assert.ok(signIn.error, 'the deleted user cannot sign in');
});

test('unknown functions, bad bodies and missing providers answer clear errors', options, async () => {
  const user = await signedInUser('fn-errors');
  const unknown = await failure(await user.client.functions.invoke('no-such-function', { body: {} }));
  assert.equal(unknown.status, 404);
  assert.equal(unknown.body.error, 'Function not found: no-such-function');

  const provider = await failure(await user.client.functions.invoke('invoke-ai', { body: { prompt: 'hello' } }));
  assert.equal(provider.status, 503);
  assert.equal(provider.body.error, "The assistant's model provider is not configured (set TOURVANE_MODEL_PROVIDER_URL)");
  const routing = await failure(await user.client.functions.invoke('google-directions', { body: {} }));
  assert.match(routing.body.error, /routing provider is not configured/);

  const malformed = await fetch(`${backendUrl}/functions/v1/checkUserAdminStatus`, {
    method: 'POST',
    headers: { apikey: publicKey, Authorization: `Bearer ${user.session.access_token}`, 'Content-Type': 'application/json' },
    body: '{"unclosed": ',
  });
  assert.equal(malformed.status, 400);
  const health = await fetch(`${backendUrl}/auth/v1/health`);
  assert.equal(health.status, 200);
});
