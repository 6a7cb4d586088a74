// Request and mail budgets are shared by every server instance on the
// database: two instances started beside the local one, with small budgets
// and 127.0.0.1 as a trusted proxy (X-Forwarded-For names each client), spend
// from one budget. The mail budgets of the functions: per signed-in sender,
// per recipient of each sender, and the stricter ones of calls without an
// account. A stranger spends only their own share of a recipient's budget.
import { before, after, test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';

import { anonClient, latestMail, must, publicKey, serviceClient, signedInUser, uniqueEmail } from './support/backend.mjs';
import { startExtraServer } from './support/extraServer.mjs';

const service = serviceClient();
const run = randomUUID().slice(0, 4);
let clients = 0;
const freshAddress = () => { clients += 1; return `2001:db8:${run}:7::${clients.toString(16)}`; };

let first;
let second;
let user;
before(async () => {
  user = await signedInUser('budgets');
  const budgets = {
    TOURVANE_TRUSTED_PROXIES: '127.0.0.1',
    TOURVANE_RATE_LIMIT_WINDOW_SECONDS: '3600',
    TOURVANE_SIGN_IN_PER_CLIENT: '4',
    TOURVANE_EMAILS_PER_ADDRESS: '2',
    TOURVANE_MAIL_HOURLY_LIMIT: '3',
    TOURVANE_MAIL_RECIPIENT_HOURLY_LIMIT: '2',
    TOURVANE_ANONYMOUS_MAIL_CLIENT_HOURLY_LIMIT: '2',
    TOURVANE_ANONYMOUS_MAIL_RECIPIENT_HOURLY_LIMIT: '1',
    TOURVANE_PRODUCT_SITE_URL: 'https://tourvane.example/',
  };
  [first, second] = await Promise.all([startExtraServer(budgets), startExtraServer(budgets)]);
});
after(async () => {
  await first?.stop();
  await second?.stop();
});

async function post(server, path, body, { address, session } = {}) {
  const response = await fetch(`${server.url}${path}`, {
    method: 'POST',
    headers: {
      apikey: publicKey, 'Content-Type': 'application/json',
      ...(address ? { 'X-Forwarded-For': address } : {}),
      ...(session ? { Authorization: `Bearer ${session.access_token}` } : {}),
    },
    body: JSON.stringify(body),
  });
  return { status: response.status, body: await response.json() };
}

// Alternates the calls between the two instances; each answers its status.
async function alternating(calls) {
  const statuses = [];
  for (const [i, call] of calls.entries()) statuses.push((await call(i % 2 === 0 ? first : second)).status);
  return statuses;
}

test('the two instances spend one budget', async () => {
  const signInFrom = freshAddress();
  const mailFrom = freshAddress();
  const mailed = uniqueEmail('budget-mailed');
  const cases = [
    ['sign-ins from one client address (4)', 5,
      (server) => post(server, '/auth/v1/token?grant_type=password', { email: user.email, password: user.password }, { address: signInFrom })],
    ['mails to one address from one client address (2)', 3,
      (server) => post(server, '/auth/v1/recover', { email: mailed }, { address: mailFrom })],
    ['mails one user sends (3)', 4,
      (server) => post(server, '/functions/v1/send-email', { to: `budget-${randomUUID()}@example.test`, subject: 'S', body: 'B' }, { session: user.session })],
  ];
  for (const [what, calls, call] of cases) {
    const statuses = await alternating(Array.from({ length: calls }, () => call));
    assert.deepEqual(statuses, [...Array(calls - 1).fill(200), 429], what);
  }
});

test('mail to one recipient is budgeted per sender, so a stranger never blocks the others; send-email keeps only simple formatting', async () => {
  const [stranger, team] = await Promise.all([signedInUser('budget-stranger'), signedInUser('budget-team')]);
  const to = `recipient-${randomUUID()}@example.test`;
  const html = '<p onclick="x()">Hi <script>alert(1)</script><a href="javascript:alert(1)">there</a> <img src=x onerror=alert(1)></p>';
  const cases = [
    ['a stranger mails the promoter', stranger, 200],
    ['and again', stranger, 200],
    ['the stranger has spent their share', stranger, 429],
    ["the team's mail still goes out", team, 200],
  ];
  for (const [what, sender, status] of cases) {
    const answer = await post(first, '/functions/v1/send-email', { to, subject: 'S', body: 'B', html }, { session: sender.session });
    assert.equal(answer.status, status, what);
  }
  const rows = await must(service.from('mail_outbox').select('html_body').eq('recipient', to), 'outbox');
  assert.equal(rows.length, 3);
  for (const row of rows) {
    assert.ok(!/script|onclick|onerror|javascript|<img/i.test(row.html_body), row.html_body);
    assert.match(row.html_body, /<p>Hi /);
  }
});

test("a stranger's recovery requests never block the owner's own", async () => {
  const owner = await signedInUser('budget-recovering');
  const [strangerAt, ownerAt] = [freshAddress(), freshAddress()];
  const cases = [
    ['the stranger asks', strangerAt, 200],
    ['the stranger asks again', strangerAt, 200],
    ['the stranger is stopped', strangerAt, 429],
    ['the owner still gets a link', ownerAt, 200],
  ];
  for (const [what, address, status] of cases) {
    assert.equal((await post(second, '/auth/v1/recover', { email: owner.email }, { address })).status, status, what);
  }
});

test('venue submission mails without an account are budgeted per client address and per recipient', async () => {
  const submit = async (email) => {
    const answer = await anonClient().rpc('public_submit_venue', { p_kind: 'new_venue', p_venue_id: null, p_proposed_data: { name: `Spam Hall ${randomUUID()}`, city: 'Leeds' },
      p_submitter_email: email, p_submitter_name: null, p_submitter_relationship: null, p_submitter_notes: null });
    assert.equal(answer.error, null, answer.error?.message);
    return answer.data.id;
  };
  const victim = uniqueEmail('venue-victim').toLowerCase();
  const sender = freshAddress();
  const other = freshAddress();
  const cases = [
    ['first mail to the victim', victim, sender, 200],
    ['a mail to the victim from another client', victim, other, 200],
    ['a second mail to the victim from that other client', victim, other, 429],
    ['another address from the first client', uniqueEmail('venue-b'), sender, 200],
    ['a third mail from that client', uniqueEmail('venue-c'), sender, 429],
  ];
  for (const [what, email, address, status] of cases) {
    const id = await submit(email);
    const answer = await post(second, '/functions/v1/send-venue-submission-verification', { submission_id: id }, { address });
    assert.equal(answer.status, status, `${what}: ${JSON.stringify(answer.body)}`);
    if (status === 429) assert.match(answer.body.error, /Too many e-mails/, what);
  }
  const mails = await must(service.from('mail_outbox').select('id').eq('recipient', victim), 'victim mails');
  assert.equal(mails.length, 2);
  assert.ok(await latestMail(victim));
});
