// The profile follows the name and picture in the account's user metadata:
// given at sign-up (as "full_name" or "name") or set on the account later.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { anonClient, latestMail, linkIn, openLink, serviceClient, signedInUser, uniqueEmail } from './support/backend.mjs';

const profileOf = async (id) =>
  (await serviceClient().from('profiles').select('full_name, avatar_url').eq('id', id).single()).data;

test('sign-up metadata names the profile under either key', async () => {
  const cases = [
    [{ full_name: '  Ada Tour ' }, { full_name: 'Ada Tour', avatar_url: null }],
    [{ name: 'Grace Road', avatar_url: 'https://img.example.test/g.png' }, { full_name: 'Grace Road', avatar_url: 'https://img.example.test/g.png' }],
    [{ full_name: '' }, { full_name: null, avatar_url: null }],
  ];
  for (const [data, expected] of cases) {
    const email = uniqueEmail('meta');
    const signup = await anonClient().auth.signUp({ email, password: `pw-${randomUUID()}`, options: { data } });
    assert.equal(signup.error, null);
    assert.deepEqual(await profileOf(signup.data.user.id), expected, JSON.stringify(data));
  }
});

test('a later metadata change reaches the profile; an unrelated change keeps a name edited on the profile', async () => {
  const user = await signedInUser('meta-later');
  assert.deepEqual(await profileOf(user.id), { full_name: null, avatar_url: null });

  assert.equal((await user.client.auth.updateUser({ data: { full_name: 'Later Name' } })).error, null);
  assert.equal((await profileOf(user.id)).full_name, 'Later Name');

  assert.equal((await user.client.from('profiles').update({ full_name: 'Edited On Profile' }).eq('id', user.id)).error, null);
  assert.equal((await user.client.auth.updateUser({ data: { theme: 'dark' } })).error, null);
  assert.equal((await profileOf(user.id)).full_name, 'Edited On Profile');

  assert.equal((await user.client.auth.updateUser({ data: { full_name: 'Renamed Again' } })).error, null);
  assert.equal((await profileOf(user.id)).full_name, 'Renamed Again');
});

test('confirming the e-mail keeps the sign-up name', async () => {
  const email = uniqueEmail('meta-confirm');
  const password = `pw-${randomUUID()}`;
  const client = anonClient();
  const signup = await client.auth.signUp({ email, password, options: { data: { full_name: 'Confirmed Person' } } });
  assert.equal(signup.error, null);
  await openLink(linkIn(await latestMail(email)));
  assert.equal((await client.auth.signInWithPassword({ email, password })).error, null);
  assert.equal((await profileOf(signup.data.user.id)).full_name, 'Confirmed Person');
});
