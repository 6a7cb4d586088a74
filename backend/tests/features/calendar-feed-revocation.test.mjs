// Calendar feed links end when their owner revokes them, changes the password,
// signs out everywhere or is banned; signing out of one device leaves them
// working.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { anonClient, backendUrl, serviceClient, signedInUser } from './support/backend.mjs';

const feed = (token) => fetch(`${backendUrl}/calendar/${token}.ics`).then(async (response) => {
  await response.arrayBuffer();
  return response.status;
});

async function feedToken(user) {
  const answer = await user.client.functions.invoke('calendar-feed-token', { method: 'POST' });
  assert.equal(answer.error, null);
  return answer.data.token;
}

// A second device of the same account: its own session, signed out on its own.
async function secondDevice(user) {
  const client = anonClient();
  const signin = await client.auth.signInWithPassword({ email: user.email, password: user.password });
  assert.equal(signin.error, null);
  return client;
}

test('feed links end with a revocation, a password change, a global sign-out and a ban, not with a local sign-out', async () => {
  const cases = [
    ['revoked by the owner', false, async (user) => {
      const answer = await user.client.functions.invoke('calendar-feed-token', { method: 'POST', body: { revoke: true } });
      assert.equal(answer.error, null);
      assert.equal(answer.data.revoked, 2);
    }],
    ['password changed', false, async (user) => {
      assert.equal((await user.client.auth.updateUser({ password: `new-${user.password}` })).error, null);
    }],
    ['signed out everywhere', false, async (user) => {
      assert.equal((await (await secondDevice(user)).auth.signOut({ scope: 'global' })).error, null);
    }],
    ['banned', false, async (user) => {
      assert.equal((await serviceClient().auth.admin.updateUserById(user.id, { ban_duration: '24h' })).error, null);
    }],
    ['banned and let in again', false, async (user) => {
      const admin = serviceClient().auth.admin;
      assert.equal((await admin.updateUserById(user.id, { ban_duration: '24h' })).error, null);
      assert.equal((await admin.updateUserById(user.id, { ban_duration: 'none' })).error, null);
    }],
    ['signed out of one device', true, async (user) => {
      assert.equal((await (await secondDevice(user)).auth.signOut({ scope: 'local' })).error, null);
    }],
  ];
  for (const [what, stillWorks, act] of cases) {
    const [user, stranger] = await Promise.all([signedInUser('feed'), signedInUser('feed-other')]);
    const tokens = [await feedToken(user), await feedToken(user)];
    const strangers = await feedToken(stranger);
    for (const token of [...tokens, strangers]) assert.equal(await feed(token), 200, `${what}: works before`);
    await act(user);
    for (const token of tokens) assert.equal(await feed(token), stillWorks ? 200 : 404, `${what}: the owner's links`);
    assert.equal(await feed(strangers), 200, `${what}: another user's link is untouched`);
  }
});

test('revoking answers nothing to anonymous callers and a new link works afterwards', async () => {
  const refused = await anonClient().functions.invoke('calendar-feed-token', { method: 'POST', body: { revoke: true } });
  assert.ok(refused.error);
  const user = await signedInUser('feed-again');
  const old = await feedToken(user);
  await user.client.functions.invoke('calendar-feed-token', { method: 'POST', body: { revoke: true } });
  const fresh = await feedToken(user);
  assert.deepEqual([await feed(old), await feed(fresh)], [404, 200]);
});
