import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  anonClient, serviceClient, backendUrl, publicKey, uniqueEmail, latestMail, linkIn, openLink, signedInUser, signToken,
} from './support/backend.mjs';

test('health answers without a key, for GET and HEAD', async () => {
  for (const method of ['GET', 'HEAD']) {
    const response = await fetch(`${backendUrl}/auth/v1/health`, { method });
    assert.equal(response.status, 200, method);
  }
});

test('sign-up needs the e-mail confirmation from the outbox, then sign-in works', async () => {
  const email = uniqueEmail('signup');
  const client = anonClient();
  const signup = await client.auth.signUp({
    email, password: 'first-password', options: { emailRedirectTo: 'tourvane://localhost/welcome', data: { full_name: 'Ada Tour' } },
  });
  assert.equal(signup.error, null);
  assert.equal(signup.data.session, null, 'no session before confirmation');
  assert.equal(signup.data.user.email, email.toLowerCase());

  const early = await client.auth.signInWithPassword({ email, password: 'first-password' });
  assert.equal(early.error.message, 'Email not confirmed');
  assert.equal(early.error.code, 'email_not_confirmed');

  const mail = await latestMail(email);
  assert.equal(mail.subject, 'Confirm your signup');
  assert.match(mail.html_body, /<a href="http/);
  const opened = await openLink(linkIn(mail));
  assert.equal(opened.status, 303);
  assert.ok(opened.location.startsWith('tourvane://localhost/welcome#'), opened.location);
  assert.equal(opened.fragment.get('type'), 'signup');
  assert.equal(opened.fragment.get('token_type'), 'bearer');
  const fromLink = await client.auth.setSession({
    access_token: opened.fragment.get('access_token'), refresh_token: opened.fragment.get('refresh_token'),
  });
  assert.equal(fromLink.error, null);
  assert.equal(fromLink.data.user.email, email.toLowerCase());

  const again = await openLink(linkIn(mail));
  assert.equal(again.fragment.get('error_code'), 'otp_expired', 'a link works once');

  // E-mails compare without regard to case.
  const signin = await anonClient().auth.signInWithPassword({ email: email.toUpperCase(), password: 'first-password' });
  assert.equal(signin.error, null);
  const claims = JSON.parse(Buffer.from(signin.data.session.access_token.split('.')[1], 'base64url'));
  assert.equal(claims.role, 'authenticated');
  assert.equal(claims.aud, 'authenticated');
  assert.equal(claims.sub, signin.data.user.id);
  assert.equal(claims.email, email.toLowerCase());
  assert.ok(claims.session_id && claims.exp > claims.iat);

  // Every new account has its profile row.
  const profile = await serviceClient().from('profiles').select('id, email, full_name, role').eq('id', signin.data.user.id).single();
  assert.deepEqual(profile.data, { id: signin.data.user.id, email: email.toLowerCase(), full_name: 'Ada Tour', role: 'user' });
});

test('failed sign-ins do not reveal whether the account exists', async () => {
  const { email } = await signedInUser('reveal');
  const wrongPassword = await anonClient().auth.signInWithPassword({ email, password: 'not-the-password' });
  const noAccount = await anonClient().auth.signInWithPassword({ email: uniqueEmail('ghost'), password: 'not-the-password' });
  for (const result of [wrongPassword, noAccount]) {
    assert.equal(result.error.status, 400);
    assert.equal(result.error.code, 'invalid_credentials');
    assert.equal(result.error.message, 'Invalid login credentials');
  }
  // Signing up again with a taken address answers like a fresh sign-up.
  const repeat = await anonClient().auth.signUp({ email, password: 'whatever-123' });
  assert.equal(repeat.error, null);
  assert.equal(repeat.data.user.identities.length, 1);
});

test('sign-up input is validated', async () => {
  const cases = [
    { email: 'not-an-email', password: 'long-enough', code: 'validation_failed', status: 400 },
    { email: uniqueEmail('short'), password: '123', code: 'weak_password', status: 422 },
  ];
  for (const c of cases) {
    const { error } = await anonClient().auth.signUp({ email: c.email, password: c.password });
    assert.equal(error?.code, c.code, c.email);
    assert.equal(error?.status, c.status, c.email);
  }
});

test('refresh tokens rotate, and a reused old token revokes its family', async () => {
  const user = await signedInUser('refresh');
  const first = user.session.refresh_token;
  const second = await user.client.auth.refreshSession();
  assert.equal(second.error, null);
  assert.notEqual(second.data.session.refresh_token, first);
  const third = await user.client.auth.refreshSession();
  assert.equal(third.error, null);

  // The first token's successor was rotated too: reusing it now is an attack.
  const reuse = await fetch(`${backendUrl}/auth/v1/token?grant_type=refresh_token`, {
    method: 'POST', headers: { apikey: publicKey, 'content-type': 'application/json' }, body: JSON.stringify({ refresh_token: first }),
  });
  assert.equal(reuse.status, 400);
  assert.equal((await reuse.json()).error_code, 'refresh_token_already_used');
  const afterwards = await user.client.auth.refreshSession();
  assert.ok(afterwards.error, 'the whole session was revoked');

  const unknown = await anonClient().auth.refreshSession({ refresh_token: 'made-up-token' });
  assert.equal(unknown.error.message, 'Invalid Refresh Token: Refresh Token Not Found');
});

test('two refreshes of the same token at once both succeed (grace period)', async () => {
  const user = await signedInUser('tabs');
  const token = user.session.refresh_token;
  const refresh = () => fetch(`${backendUrl}/auth/v1/token?grant_type=refresh_token`, {
    method: 'POST', headers: { apikey: publicKey, 'content-type': 'application/json' }, body: JSON.stringify({ refresh_token: token }),
  });
  const [a, b] = await Promise.all([refresh(), refresh()]);
  assert.deepEqual([a.status, b.status], [200, 200]);
});

test('sign-out scopes end the right sessions', async () => {
  const user = await signedInUser('logout');
  const other = anonClient();
  await other.auth.signInWithPassword({ email: user.email, password: user.password });
  const third = anonClient();
  await third.auth.signInWithPassword({ email: user.email, password: user.password });

  assert.equal((await user.client.auth.signOut({ scope: 'others' })).error, null);
  assert.ok((await other.auth.getUser()).error, 'other sessions ended');
  assert.equal((await user.client.auth.getUser()).error, null, 'own session kept');

  const token = (await user.client.auth.getSession()).data.session.access_token;
  assert.equal((await user.client.auth.signOut({ scope: 'local' })).error, null);
  const stale = await fetch(`${backendUrl}/auth/v1/user`, { headers: { apikey: publicKey, authorization: `Bearer ${token}` } });
  assert.equal(stale.status, 403);
  assert.equal((await stale.json()).error_code, 'session_not_found');

  const fourth = anonClient();
  await fourth.auth.signInWithPassword({ email: user.email, password: user.password });
  assert.equal((await fourth.auth.signOut()).error, null);
  assert.ok((await third.auth.getUser()).error, 'global sign-out ends every session');
});

test('password change, e-mail change and recovery', async () => {
  const user = await signedInUser('change');
  const changed = await user.client.auth.updateUser({ password: 'second-password', data: { theme: 'dark' } });
  assert.equal(changed.error, null);
  assert.equal(changed.data.user.user_metadata.theme, 'dark');
  assert.ok((await anonClient().auth.signInWithPassword({ email: user.email, password: user.password })).error);
  assert.equal((await anonClient().auth.signInWithPassword({ email: user.email, password: 'second-password' })).error, null);

  const newEmail = uniqueEmail('moved');
  const move = await user.client.auth.updateUser({ email: newEmail });
  assert.equal(move.error, null);
  assert.equal(move.data.user.new_email, newEmail.toLowerCase());
  const confirm = await openLink(linkIn(await latestMail(newEmail)));
  assert.equal(confirm.fragment.get('type'), 'email_change');
  assert.equal((await anonClient().auth.signInWithPassword({ email: newEmail, password: 'second-password' })).error, null);

  const recover = await anonClient().auth.resetPasswordForEmail(newEmail, { redirectTo: 'http://localhost:5173/reset' });
  assert.equal(recover.error, null);
  const mail = await latestMail(newEmail);
  assert.equal(mail.subject, 'Reset your password');
  const opened = await openLink(linkIn(mail));
  assert.ok(opened.location.startsWith('http://localhost:5173/reset#access_token='), opened.location);
  assert.equal(opened.fragment.get('type'), 'recovery');

  // Unknown addresses get the same answer and no mail.
  assert.equal((await anonClient().auth.resetPasswordForEmail(uniqueEmail('nobody'))).error, null);
});

test('an e-mail token can also be verified by POST (verifyOtp with token_hash)', async () => {
  const email = uniqueEmail('otp');
  await anonClient().auth.signUp({ email, password: 'long-enough' });
  const token = new URL(linkIn(await latestMail(email))).searchParams.get('token');
  const client = anonClient();
  const verified = await client.auth.verifyOtp({ token_hash: token, type: 'signup' });
  assert.equal(verified.error, null);
  assert.equal(verified.data.user.email, email.toLowerCase());
  assert.ok(verified.data.session.access_token);
  const again = await anonClient().auth.verifyOtp({ token_hash: token, type: 'signup' });
  assert.equal(again.error.code, 'otp_expired');
});

test('links never redirect to foreign sites', async () => {
  const email = uniqueEmail('redirect');
  await anonClient().auth.signUp({ email, password: 'long-enough', options: { emailRedirectTo: 'https://evil.example/steal' } });
  const opened = await openLink(linkIn(await latestMail(email)));
  assert.ok(opened.location.startsWith('tourvane://localhost/#'), opened.location);
});

test('expired or forged access tokens are refused with 401', async () => {
  const user = await signedInUser('expired');
  const now = Math.floor(Date.now() / 1000);
  const expired = signToken({ sub: user.id, role: 'authenticated', aud: 'authenticated', exp: now - 10, iat: now - 100, session_id: user.session.user.id });
  const forged = `${user.session.access_token.slice(0, -4)}AAAA`;
  for (const token of [expired, forged]) {
    const auth = await fetch(`${backendUrl}/auth/v1/user`, { headers: { apikey: publicKey, authorization: `Bearer ${token}` } });
    assert.equal(auth.status, 401);
    assert.equal((await auth.json()).error_code, 'bad_jwt');
    const rest = await fetch(`${backendUrl}/rest/v1/artists?select=id`, { headers: { apikey: publicKey, authorization: `Bearer ${token}` } });
    assert.equal(rest.status, 401);
  }
  const rest = await fetch(`${backendUrl}/rest/v1/artists?select=id`, { headers: { apikey: publicKey, authorization: `Bearer ${expired}` } });
  assert.deepEqual(await rest.json(), { code: 'PGRST303', details: null, hint: null, message: 'JWT expired' });
  const noKey = await fetch(`${backendUrl}/rest/v1/artists`);
  assert.equal(noKey.status, 401);
});
