// The code-exchange sign-in flow: a client that asks for an e-mail link with a code challenge gets the
// link's end as a one-time code at its redirect, which only the holder of the verifier exchanges.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash, randomBytes } from 'node:crypto';
import {
  anonClient, backendUrl, codeFlowClient, latestMail, linkIn, openLink, publicKey, signedInUser, uniqueEmail,
} from './support/backend.mjs';
import { ownerRows } from './support/ownerSql.mjs';

const REDIRECT = 'tourvane://localhost/welcome';
const keyHeaders = { apikey: publicKey, authorization: `Bearer ${publicKey}`, 'content-type': 'application/json' };

// The code an opened link hands out; the link must end at the redirect with it and carry no session.
async function codeFrom(link) {
  const opened = await openLink(link);
  assert.equal(opened.status, 303);
  const location = new URL(opened.location);
  assert.equal(`${location.protocol}//${location.host}${location.pathname}`, REDIRECT, opened.location);
  assert.equal(opened.fragment.get('access_token'), null, 'no session in the address');
  const code = location.searchParams.get('code');
  assert.ok(code, opened.location);
  return code;
}

async function post(path, body) {
  const response = await fetch(`${backendUrl}/auth/v1${path}`, { method: 'POST', headers: keyHeaders, body: JSON.stringify(body) });
  return { status: response.status, body: await response.json().catch(() => null) };
}

const exchange = (code, verifier) => post('/token?grant_type=pkce', { auth_code: code, code_verifier: verifier });
const verifierText = () => randomBytes(48).toString('base64url');
const s256 = (verifier) => createHash('sha256').update(verifier).digest('base64url');

test('a sign-in link asked for with a challenge ends with a code that the asking client exchanges', async () => {
  const { email } = await signedInUser('code-link');
  const client = codeFlowClient();
  const asked = await client.auth.signInWithOtp({ email, options: { emailRedirectTo: REDIRECT, shouldCreateUser: false } });
  assert.equal(asked.error, null);
  const mail = await latestMail(email);
  assert.equal(mail.subject, 'Your sign-in link');
  const code = await codeFrom(linkIn(mail));

  const exchanged = await client.auth.exchangeCodeForSession(code);
  assert.equal(exchanged.error, null);
  assert.equal(exchanged.data.user.email, email);
  assert.equal((await client.auth.getUser()).data.user.email, email, 'the session works');
  const claims = JSON.parse(Buffer.from(exchanged.data.session.access_token.split('.')[1], 'base64url'));
  assert.equal(claims.amr[0].method, 'otp');

  // Another client (without the verifier) cannot use a code, and a code works once.
  const stranger = await codeFlowClient().auth.exchangeCodeForSession(code);
  assert.ok(stranger.error);
  assert.equal((await exchange(code, verifierText())).body.error_code, 'flow_state_not_found');
});

test('sign-up confirmation and password recovery end with codes too', async () => {
  const email = uniqueEmail('code-signup');
  const client = codeFlowClient();
  const signup = await client.auth.signUp({ email, password: 'code-signup-1', options: { emailRedirectTo: REDIRECT } });
  assert.equal(signup.error, null);
  assert.equal(signup.data.session, null);
  const confirmed = await client.auth.exchangeCodeForSession(await codeFrom(linkIn(await latestMail(email))));
  assert.equal(confirmed.error, null);
  assert.ok(confirmed.data.user.email_confirmed_at, 'the address is confirmed');

  const recovering = codeFlowClient();
  const events = [];
  recovering.auth.onAuthStateChange((event) => events.push(event));
  assert.equal((await recovering.auth.resetPasswordForEmail(email, { redirectTo: REDIRECT })).error, null);
  const recovered = await recovering.auth.exchangeCodeForSession(await codeFrom(linkIn(await latestMail(email))));
  assert.equal(recovered.error, null);
  assert.equal(recovered.data.redirectType, 'recovery');
  assert.ok(events.includes('PASSWORD_RECOVERY'), events.join());
  assert.equal((await recovering.auth.updateUser({ password: 'code-signup-2' })).error, null);
  assert.equal((await anonClient().auth.signInWithPassword({ email, password: 'code-signup-2' })).error, null);
});

test('codes are kept hashed and refused for a wrong verifier, again, late or with a bad challenge', async () => {
  // One account and link per case (an address gets few mails in a row): the challenge method, the verifier sent and what the exchange answers.
  const cases = [
    { method: 's256', send: 'wrong', status: 400, error: 'bad_code_verifier' },
    { method: 'plain', send: 'wrong', status: 400, error: 'bad_code_verifier' },
    { method: 'plain', send: 'right', status: 200 },
    { method: 's256', send: 'right', status: 200 },
    { method: 's256', send: 'right', late: true, status: 400, error: 'flow_state_expired' },
  ];
  for (const c of cases) {
    const { email } = await signedInUser('code-refused');
    const verifier = verifierText();
    const challenge = c.method === 'plain' ? verifier : s256(verifier);
    const asked = await post(`/recover?redirect_to=${encodeURIComponent(REDIRECT)}`, { email, code_challenge: challenge, code_challenge_method: c.method });
    assert.equal(asked.status, 200);
    const code = await codeFrom(linkIn(await latestMail(email)));
    const digest = createHash('sha256').update(code).digest('hex');
    const [[stored]] = ownerRows(`SELECT count(*) FROM auth.flow_states WHERE auth_code_hash = :'digest'`, { digest });
    assert.equal(stored, '1', 'the code is stored as its digest');
    if (c.late) ownerRows(`UPDATE auth.flow_states SET code_issued_at = now() - interval '10 minutes' WHERE auth_code_hash = :'digest'`, { digest });

    const answer = await exchange(code, c.send === 'right' ? verifier : verifierText());
    assert.equal(answer.status, c.status, JSON.stringify({ c, answer }));
    if (c.error) assert.equal(answer.body.error_code, c.error);
    else assert.equal(answer.body.user.email, email);
    // Whatever the first answer, the code is spent.
    assert.equal((await exchange(code, verifier)).body.error_code, 'flow_state_not_found', c.method);
  }

  const malformed = [
    { code_challenge: s256(verifierText()), code_challenge_method: 'md5' },
    { code_challenge: 'short', code_challenge_method: 'plain' },
    { code_challenge: s256(verifierText()) },
  ];
  for (const body of malformed) {
    const refused = await post('/otp', { email: uniqueEmail('code-malformed'), ...body });
    assert.equal(refused.status, 400, JSON.stringify(body));
    assert.equal(refused.body.error_code, 'validation_failed');
  }
  assert.equal((await exchange('', 'x')).body.error_code, 'validation_failed');
});

test('a sign-in link for an unknown address makes the account only when allowed', async () => {
  const none = uniqueEmail('otp-none');
  const refused = await anonClient().auth.signInWithOtp({ email: none, options: { shouldCreateUser: false } });
  assert.equal(refused.error, null, 'answered as for an account');
  assert.equal(await latestMail(none), undefined, 'and nothing is mailed');

  const email = uniqueEmail('otp-new');
  const made = await anonClient().auth.signInWithOtp({ email, options: { emailRedirectTo: REDIRECT, data: { full_name: 'Otto Link' } } });
  assert.equal(made.error, null);
  const mail = await latestMail(email);
  assert.equal(mail.subject, 'Confirm your signup');
  const opened = await openLink(linkIn(mail));
  assert.ok(opened.fragment.get('access_token'), 'without a challenge the link carries the session');
  const { data } = await anonClient().auth.getUser(opened.fragment.get('access_token'));
  assert.equal(data.user.user_metadata.full_name, 'Otto Link');
});
