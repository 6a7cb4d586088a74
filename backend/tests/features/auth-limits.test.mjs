// Auth request budgets: sign-in, sign-up, recovery and resend per client
// address and per e-mail address, answered with 429 in the auth error shape
// supabase-js reads; and the mails one address receives, whoever asks. The server is restarted with small budgets (and the
// loopback address as a trusted proxy, so each test names its own client
// address in X-Forwarded-For), then with the defaults again.
import { before, after, test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';

import { restartServer } from '../fakes/server-control.mjs';
import {
  anonClientWithHeaders, backendUrl, latestMail, linkIn, openLink, publicKey, serviceClient, signedInUser, uniqueEmail,
} from './support/backend.mjs';

// A client that comes from its own address, as a proxy in front would report it.
const clientFrom = (address) => anonClientWithHeaders({ 'X-Forwarded-For': address });
// The nearest untrusted hop is the client: each call names a new one. The
// budgets outlive a server restart (they are kept in the database), so each
// run takes addresses of its own.
const run = randomUUID().slice(0, 4);
let clients = 0;
const freshAddress = () => { clients += 1; return `198.51.100.7, 2001:db8:${run}::${clients.toString(16)}`; };

let known; // confirmed accounts, made before the budgets shrink
let owner;
before(async () => {
  [known, owner] = await Promise.all([signedInUser('limits'), signedInUser('limits-owner')]);
  await restartServer({
    TOURVANE_TRUSTED_PROXIES: '127.0.0.1',
    TOURVANE_RATE_LIMIT_WINDOW_SECONDS: '3600',
    TOURVANE_SIGN_IN_PER_CLIENT: '3',
    TOURVANE_SIGN_IN_FAILURES_PER_EMAIL: '2',
    TOURVANE_SIGN_IN_FAILURES_PER_ACCOUNT: '5',
    TOURVANE_SIGN_UP_PER_CLIENT: '2',
    TOURVANE_EMAILS_PER_ADDRESS: '2',
    TOURVANE_EMAIL_REQUESTS_PER_CLIENT: '3',
    TOURVANE_AUTH_MAIL_RECIPIENT_HOURLY_LIMIT: '3',
  });
});
after(() => restartServer());

function assertLimited(result, code) {
  assert.equal(result.error?.status, 429, JSON.stringify(result.error));
  assert.equal(result.error.code, code);
  assert.match(result.error.message, /Try again in \d+ seconds?\./);
}

test('sign-ins from one client address are limited, other addresses still sign in', async () => {
  const address = `2001:db8:${run}:ffff::9`;
  const client = clientFrom(address);
  for (let i = 0; i < 3; i += 1) {
    assert.equal((await client.auth.signInWithPassword({ email: known.email, password: known.password })).error, null);
  }
  assertLimited(await client.auth.signInWithPassword({ email: known.email, password: known.password }), 'over_request_rate_limit');

  const raw = await fetch(`${backendUrl}/auth/v1/token?grant_type=password`, {
    method: 'POST',
    headers: { apikey: publicKey, 'content-type': 'application/json', 'x-forwarded-for': address },
    body: JSON.stringify({ email: known.email, password: known.password }),
  });
  assert.equal(raw.status, 429);
  assert.ok(Number(raw.headers.get('retry-after')) > 0);
  const body = await raw.json();
  assert.deepEqual([body.code, body.error_code], [429, 'over_request_rate_limit']);

  assert.equal((await clientFrom(freshAddress()).auth.signInWithPassword({ email: known.email, password: known.password })).error, null);
});

test('failed sign-ins stop the guessing client, not the owner\'s device; successes spend nothing', async () => {
  const user = known;
  // Successful sign-ins do not count against the address.
  for (let i = 0; i < 3; i += 1) {
    assert.equal((await clientFrom(freshAddress()).auth.signInWithPassword({ email: user.email, password: user.password })).error, null);
  }
  const ownerDevice = clientFrom(freshAddress());
  const right = { email: owner.email, password: owner.password };
  assert.equal((await ownerDevice.auth.signInWithPassword(right)).error, null, 'the owner signs in on their device');

  const stranger = clientFrom(freshAddress());
  for (let i = 0; i < 2; i += 1) {
    assert.equal((await stranger.auth.signInWithPassword({ email: owner.email, password: `guess-${i}` })).error?.code, 'invalid_credentials');
  }
  // The stranger is stopped, even with the right password; the owner is not.
  const cases = [
    ['the stranger guesses again', stranger, { email: owner.email.toUpperCase(), password: 'guess-2' }, 'over_request_rate_limit'],
    ['the stranger tries the right password', stranger, right, 'over_request_rate_limit'],
    ['the owner on their device', ownerDevice, right, null],
    ['the owner on a new device', clientFrom(freshAddress()), right, null],
  ];
  for (const [what, client, credentials, refusal] of cases) {
    const answer = await client.auth.signInWithPassword(credentials);
    if (refusal) assertLimited(answer, refusal);
    else assert.equal(answer.error, null, what);
  }

  // Guesses spread over many addresses meet the account's own, looser budget
  // (5 here): other addresses are stopped, the owner's device is not.
  for (let i = 0; i < 3; i += 1) {
    assert.equal((await clientFrom(freshAddress()).auth.signInWithPassword({ email: owner.email, password: `spread-${i}` })).error?.code, 'invalid_credentials');
  }
  assertLimited(await clientFrom(freshAddress()).auth.signInWithPassword({ email: owner.email, password: 'spread-3' }), 'over_request_rate_limit');
  assertLimited(await clientFrom(freshAddress()).auth.signInWithPassword(right), 'over_request_rate_limit');
  assert.equal((await ownerDevice.auth.signInWithPassword(right)).error, null, 'an address the account is signed in from');
});

test('sign-ups from one client address are limited', async () => {
  const client = clientFrom(freshAddress());
  for (let i = 0; i < 2; i += 1) {
    assert.equal((await client.auth.signUp({ email: uniqueEmail('burst'), password: 'long-enough' })).error, null);
  }
  assertLimited(await client.auth.signUp({ email: uniqueEmail('burst'), password: 'long-enough' }), 'over_request_rate_limit');
});

test('mails to one address asked from one client address are limited across sign-up, resend and recovery; other clients keep theirs', async () => {
  const email = uniqueEmail('mailed');
  const asker = clientFrom(freshAddress());
  assert.equal((await asker.auth.signUp({ email, password: 'long-enough' })).error, null);
  assert.equal((await asker.auth.resend({ type: 'signup', email })).error, null);
  assertLimited(await asker.auth.resetPasswordForEmail(email), 'over_email_send_rate_limit');
  assertLimited(await asker.auth.signUp({ email, password: 'long-enough' }), 'over_email_send_rate_limit');
  assert.equal((await clientFrom(freshAddress()).auth.resetPasswordForEmail(email)).error, null, 'another client address is not stopped');
});

test('recovery and resend requests from one client address are limited', async () => {
  const client = clientFrom(freshAddress());
  for (let i = 0; i < 3; i += 1) {
    assert.equal((await client.auth.resetPasswordForEmail(`${randomUUID()}@example.test`)).error, null);
  }
  assertLimited(await client.auth.resend({ type: 'signup', email: `${randomUUID()}@example.test` }), 'over_request_rate_limit');
});

test('mails to one address are bounded whoever asks: past the bound the answer is the same, nothing is sent, and the newest link still works', async () => {
  const victim = await signedInUser('limits-recipient');
  const mailCount = async () => (await serviceClient().from('mail_outbox').select('id').eq('recipient', victim.email)).data.length;
  const before = await mailCount();
  const asks = {
    recovery: (client) => client.auth.resetPasswordForEmail(victim.email),
    'sign-in link': (client) => client.auth.signInWithOtp({ email: victim.email, options: { shouldCreateUser: false } }),
  };
  const answers = { recovery: new Set(), 'sign-in link': new Set() };
  // Eight client addresses, none past its own budgets.
  for (let i = 0; i < 8; i += 1) {
    const kind = i % 2 ? 'sign-in link' : 'recovery';
    const answer = await asks[kind](clientFrom(freshAddress()));
    assert.equal(answer.error, null, `${kind} ${i}`);
    answers[kind].add(JSON.stringify(answer));
  }
  assert.deepEqual(Object.values(answers).map((set) => set.size), [1, 1], 'every answer of a kind is alike');
  assert.equal(await mailCount() - before, 3, 'three mails in the hour');
  const opened = await openLink(linkIn(await latestMail(victim.email)));
  assert.ok(opened.fragment.get('access_token'), `the newest mail still opens the account: ${opened.location}`);
});
