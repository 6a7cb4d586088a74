// Who the access functions answer for: debug details of module access only
// for the artist's people and super administrators, and account deletion
// only where the user management allows it.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { restartServer } from '../fakes/server-control.mjs';
import { backendUrl, publicKey, serviceClient, signedInUser, uid } from './support/backend.mjs';

const mounted = (await fetch(`${backendUrl}/functions/v1/checkUserAdminStatus`, { method: 'POST', headers: { apikey: publicKey } })).status !== 404;
const options = { skip: !mounted && 'edge functions are not mounted in this server build' };

async function insert(table, row) {
  const { error } = await serviceClient().from(table).insert(row);
  if (error) throw new Error(`${table}: ${error.message}`);
}
const makeRole = async (user, role) => {
  const { error } = await serviceClient().from('profiles').update({ role }).eq('id', user.id);
  if (error) throw new Error(error.message);
};
const makeSuperAdmin = (user) => insert('user_roles', { id: uid('role'), email: user.email, role: 'super_admin' });

test('module-access debug details go only to the artist\'s people and super administrators', options, async () => {
  const [owner, member, stranger, superAdmin] = await Promise.all(
    ['dbg-owner', 'dbg-member', 'dbg-stranger', 'dbg-super'].map((tag) => signedInUser(tag)));
  await makeSuperAdmin(superAdmin);
  const artistId = uid('artist');
  const artistName = `Band ${artistId}`;
  await insert('artists', { id: artistId, name: artistName, owner_email: owner.email });
  await insert('artist_members', { id: uid('member'), artist_id: artistId, user_id: member.id, role: 'viewer' });

  const ask = async (user) => (await user.client.functions.invoke('resolveModuleAccess', {
    body: { artist_name: artistName, module_key: 'merch', debug: true },
  })).data;

  const strangers = await ask(stranger);
  assert.deepEqual(strangers, { allowed: false, reason: 'User is not a member of this artist', module: 'merch' });
  assert.ok(!JSON.stringify(strangers).includes(artistId), 'the artist id stays hidden');

  assert.equal((await ask(owner)).debug.artistId, artistId);
  assert.equal((await ask(member)).debug.artistId, artistId);
  assert.deepEqual((await ask(superAdmin)).debug, { userId: superAdmin.id });
});

test('account deletion follows the user management: developers may delete administrators, nobody super administrators or themselves', options, async () => {
  const tags = ['del-dev', 'del-admin', 'del-super', 'del-user', 'del-admin2', 'del-dev2', 'del-owned1', 'del-owned2',
    'del-stranger', 'del-super2', 'del-victim-admin', 'del-plain'];
  const [developer, admin, superAdmin, user, admin2, developer2, owned1, owned2, stranger, superAdmin2, victimAdmin, plain] =
    await Promise.all(tags.map((tag) => signedInUser(tag)));
  await Promise.all([
    makeRole(developer, 'developer'), makeRole(developer2, 'developer'), makeRole(admin, 'admin'),
    makeRole(admin2, 'admin'), makeRole(victimAdmin, 'admin'), makeSuperAdmin(superAdmin), makeSuperAdmin(superAdmin2),
  ]);
  // The administrator's own artist, with a grant and a membership.
  const artistId = uid('artist');
  await insert('artists', { id: artistId, name: `Band ${artistId}`, owner_email: admin.email });
  await insert('artist_permissions', { id: uid('grant'), artist_id: artistId, user_email: owned1.email });
  await insert('artist_members', { id: uid('member'), artist_id: artistId, user_id: owned2.id, role: 'viewer' });

  const cases = [
    // [caller, target, status, error]
    [user, plain, 403, 'Only administrators can delete users'],
    [admin, admin2, 403, 'Only developers can delete administrators'],
    [admin, superAdmin2, 403, 'Super administrators cannot be deleted'],
    [admin, developer2, 403, 'Developers cannot be deleted'],
    [admin, stranger, 403, 'Administrators can only delete users of their own artists'],
    [developer, superAdmin2, 403, 'Super administrators cannot be deleted'],
    [developer, developer2, 403, 'Developers cannot be deleted'],
    [developer, developer, 400, 'Administrators cannot delete their own account here'],
    [superAdmin, superAdmin, 400, 'Administrators cannot delete their own account here'],
    [superAdmin, admin2, 403, 'Only developers can delete administrators'],
    [admin, owned1, 200],
    [admin, owned2, 200],
    [developer, victimAdmin, 200],
    [superAdmin, plain, 200],
  ];
  for (const [caller, target, status, message] of cases) {
    const result = await caller.client.functions.invoke('admin-delete-user', { body: { targetUserId: target.id } });
    const label = `${caller.email} deletes ${target.email}`;
    if (status === 200) {
      assert.equal(result.error, null, label);
      assert.deepEqual(result.data, { success: true }, label);
      const gone = await serviceClient().from('profiles').select('id').eq('id', target.id);
      assert.deepEqual(gone.data, [], label);
    } else {
      assert.equal(result.error?.context?.status, status, label);
      assert.equal((await result.error.context.json()).error, message, label);
    }
  }
});

test('super administrators named by the setting are recognised by the functions', options, async (t) => {
  const named = await signedInUser('named-super');
  await restartServer({ TOURVANE_SUPER_ADMIN_EMAILS: `someone@example.test, ${named.email.toUpperCase()}` });
  t.after(() => restartServer());
  assert.deepEqual((await named.client.functions.invoke('checkUserAdminStatus')).data, { is_admin: true, is_super_admin: true });
  const access = await named.client.functions.invoke('resolveModuleAccess', {
    body: { artist_name: `No band ${uid('x')}`, module_key: 'riders', debug: true },
  });
  assert.deepEqual(access.data, { allowed: true, reason: 'Super admin has full access', module: 'riders', debug: { userId: named.id } });
  const victim = await signedInUser('named-victim');
  const deleted = await named.client.functions.invoke('admin-delete-user', { body: { targetUserId: victim.id } });
  assert.deepEqual(deleted.data, { success: true });
});
