// The administration of users through supabase-js's admin client: only the service key reaches it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import {
  anonClient, backendUrl, openLink, publicKey, serviceClient, signedInUser, uniqueEmail,
} from './support/backend.mjs';
import { ownerRows } from './support/ownerSql.mjs';

const admin = () => serviceClient().auth.admin;

// What the current-user address answers for an access token: 200 while its session lives, 403 once it ended.
async function sessionStatus(accessToken) {
  const response = await fetch(`${backendUrl}/auth/v1/user`, { headers: { apikey: publicKey, authorization: `Bearer ${accessToken}` } });
  return response.status;
}

test('users are created, read, listed page by page, changed and deleted', async () => {
  const email = uniqueEmail('admin-made');
  const created = await admin().createUser({
    email, password: 'made-by-admin-1', email_confirm: true, user_metadata: { full_name: 'Mia Made' }, app_metadata: { plan: 'crew' },
  });
  assert.equal(created.error, null);
  const user = created.data.user;
  assert.equal(user.email, email.toLowerCase());
  assert.ok(user.email_confirmed_at, 'confirmed on creation');
  assert.equal(user.user_metadata.full_name, 'Mia Made');
  assert.deepEqual(user.app_metadata, { provider: 'email', providers: ['email'], plan: 'crew' });
  const signin = await anonClient().auth.signInWithPassword({ email, password: 'made-by-admin-1' });
  assert.equal(signin.error, null, 'the account signs in at once');
  assert.equal((await serviceClient().from('profiles').select('full_name').eq('id', user.id).single()).data.full_name, 'Mia Made');

  assert.equal((await admin().getUserById(user.id)).data.user.email, email.toLowerCase());
  assert.equal((await admin().getUserById(randomUUID())).error?.code, 'user_not_found');
  assert.equal((await admin().createUser({ email, password: 'another-one-1' })).error?.code, 'email_exists');

  // Pages of two cover every account once, in a stable order (at least three accounts exist).
  for (const tag of ['admin-page-a', 'admin-page-b']) assert.equal((await admin().createUser({ email: uniqueEmail(tag) })).error, null);
  // Other test files create accounts meanwhile: the total lies between the counts before and after.
  const [[before]] = ownerRows('SELECT count(*) FROM auth.users');
  const first = await admin().listUsers({ page: 1, perPage: 2 });
  const [[total]] = ownerRows('SELECT count(*) FROM auth.users');
  assert.equal(first.error, null);
  assert.equal(first.data.users.length, 2);
  assert.ok(first.data.total >= Number(before) && first.data.total <= Number(total), `${first.data.total} of ${before}..${total}`);
  assert.equal(first.data.nextPage, 2);
  const second = await admin().listUsers({ page: 2, perPage: 2 });
  assert.equal(second.data.users.length, Math.min(2, Number(total) - 2));
  assert.ok(second.data.users.length > 0 && second.data.users.every((u) => !first.data.users.some((f) => f.id === u.id)), 'pages do not overlap');

  const changedEmail = uniqueEmail('admin-changed');
  const changed = await admin().updateUserById(user.id, {
    email: changedEmail, password: 'changed-by-admin-1', user_metadata: { team: 'lights' }, app_metadata: { plan: 'lead' },
  });
  assert.equal(changed.error, null);
  assert.equal(changed.data.user.email, changedEmail.toLowerCase());
  assert.deepEqual(changed.data.user.user_metadata, { full_name: 'Mia Made', team: 'lights' });
  assert.equal(changed.data.user.app_metadata.plan, 'lead');
  assert.equal(await sessionStatus(signin.data.session.access_token), 403, 'a new password ends the sessions the old one opened');
  assert.equal((await anonClient().auth.signInWithPassword({ email: changedEmail, password: 'changed-by-admin-1' })).error, null);

  const deleted = await admin().deleteUser(user.id);
  assert.equal(deleted.error, null);
  assert.equal((await admin().getUserById(user.id)).error?.code, 'user_not_found');
  assert.equal((await serviceClient().from('profiles').select('id').eq('id', user.id)).data.length, 0, 'the profile goes too');
  assert.equal((await admin().deleteUser(user.id)).error?.code, 'user_not_found');
});

test('a ban keeps the account out until it is lifted', async () => {
  const person = await signedInUser('admin-banned');
  const banned = await admin().updateUserById(person.id, { ban_duration: '24h' });
  assert.equal(banned.error, null);
  assert.ok(Date.parse(banned.data.user.banned_until) > Date.now() + 23 * 3600 * 1000);
  assert.equal(await sessionStatus(person.session.access_token), 403, 'the open session ends');
  const refused = await anonClient().auth.signInWithPassword({ email: person.email, password: person.password });
  assert.equal(refused.error?.code, 'user_banned');
  assert.equal((await admin().updateUserById(person.id, { ban_duration: 'a while' })).error?.code, 'validation_failed');

  const lifted = await admin().updateUserById(person.id, { ban_duration: 'none' });
  assert.equal(lifted.data.user.banned_until, null);
  assert.equal((await anonClient().auth.signInWithPassword({ email: person.email, password: person.password })).error, null);
});

test('links are made without mail for every kind and each signs its account in', async () => {
  const existing = await signedInUser('admin-link');
  const cases = [
    { type: 'signup', email: uniqueEmail('link-signup'), password: 'link-signup-1' },
    { type: 'invite', email: uniqueEmail('link-invite') },
    { type: 'magiclink', email: existing.email },
    { type: 'recovery', email: existing.email },
  ];
  for (const c of cases) {
    const made = await admin().generateLink({ ...c, options: { redirectTo: 'tourvane://localhost/welcome' } });
    assert.equal(made.error, null, c.type);
    assert.equal(made.data.user.email, c.email.toLowerCase());
    assert.equal(made.data.properties.verification_type, c.type);
    assert.equal(made.data.properties.redirect_to, 'tourvane://localhost/welcome');
    const [[mails]] = ownerRows(`SELECT count(*) FROM public.mail_outbox WHERE recipient = :'email' AND created_at > now() - interval '1 minute' AND text_body LIKE '%type=' || :'type' || '%'`, { email: c.email.toLowerCase(), type: c.type });
    assert.equal(mails, '0', `${c.type}: no mail is sent`);
    const opened = await openLink(made.data.properties.action_link);
    assert.ok(opened.location.startsWith('tourvane://localhost/welcome#access_token='), `${c.type}: ${opened.location}`);
    const { data } = await anonClient().auth.getUser(opened.fragment.get('access_token'));
    assert.equal(data.user.email, c.email.toLowerCase());
  }
  // The token alone verifies as well.
  const recovery = await admin().generateLink({ type: 'recovery', email: existing.email });
  const verified = await anonClient().auth.verifyOtp({ token_hash: recovery.data.properties.hashed_token, type: 'recovery' });
  assert.equal(verified.error, null);

  assert.equal((await admin().generateLink({ type: 'recovery', email: uniqueEmail('link-none') })).error?.code, 'user_not_found');
  assert.equal((await admin().generateLink({ type: 'signup', email: existing.email, password: 'whatever-12' })).error?.code, 'email_exists');
});

test('only the service key reaches the administration; a user token or the public key is refused', async () => {
  const person = await signedInUser('admin-refused');
  const tries = [
    ['GET', '/admin/users'], ['GET', `/admin/users/${person.id}`], ['POST', '/admin/users'],
    ['PUT', `/admin/users/${person.id}`], ['DELETE', `/admin/users/${person.id}`], ['POST', '/admin/generate_link'],
  ];
  for (const [bearer, what] of [[person.session.access_token, 'a user token'], [publicKey, 'the public key']]) {
    for (const [method, path] of tries) {
      const response = await fetch(`${backendUrl}/auth/v1${path}`, {
        method, headers: { apikey: publicKey, authorization: `Bearer ${bearer}`, 'content-type': 'application/json' },
        body: method === 'GET' ? undefined : JSON.stringify({ email: uniqueEmail('nope'), password: 'nope-nope-1', type: 'magiclink' }),
      });
      assert.equal(response.status, 403, `${what}: ${method} ${path}`);
      assert.equal((await response.json()).error_code, 'not_admin');
    }
  }
  assert.equal((await admin().getUserById(person.id)).data.user.id, person.id, 'the account is untouched');
});
