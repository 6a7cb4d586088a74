// Whether an address has an account is never learnt from an answer: a sign-up
// for a confirmed address, an e-mail change to a taken one and a sign-in link
// that may not make an account answer exactly as for an unknown address, and
// the mail tells the address's owner instead. An account's e-mail changes are
// budgeted.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { anonClient, backendUrl, latestMail, publicKey, serviceClient, signedInUser, uniqueEmail } from './support/backend.mjs';
import { ownerRows } from './support/ownerSql.mjs';

// The answer with the values that differ between any two calls taken out.
function shapeOf(user) {
  const shape = (value) => (value && typeof value === 'object' && !Array.isArray(value)
    ? Object.fromEntries(Object.keys(value).sort().map((key) => [key, shape(value[key])]))
    : Array.isArray(value) ? value.map(shape) : value === null ? null : typeof value);
  return shape(user);
}

async function mailsTo(email) {
  const { data } = await serviceClient().from('mail_outbox').select('subject, text_body').eq('recipient', email.toLowerCase())
    .order('created_at');
  return data;
}

test('a sign-up for a confirmed address answers as one for an unknown address, and its owner is told', async () => {
  const owner = await signedInUser('exists-owner');
  const before = (await mailsTo(owner.email)).length;
  const [taken, unknown] = await Promise.all([
    anonClient().auth.signUp({ email: owner.email, password: 'someone-else-1', options: { data: { full_name: 'X' } } }),
    anonClient().auth.signUp({ email: uniqueEmail('exists-unknown'), password: 'someone-else-1', options: { data: { full_name: 'X' } } }),
  ]);
  assert.equal(taken.error, null);
  assert.equal(unknown.error, null);
  assert.deepEqual(shapeOf(taken.data.user), shapeOf(unknown.data.user));
  assert.deepEqual([taken.data.user.identities.length, taken.data.session], [unknown.data.user.identities.length, unknown.data.session]);
  assert.notEqual(taken.data.user.id, owner.id, 'the account is not named');
  const mails = await mailsTo(owner.email);
  assert.equal(mails.length, before + 1);
  assert.match(mails.at(-1).subject, /tried to sign up/);
  assert.doesNotMatch(mails.at(-1).text_body, /verify\?token=/, 'the owner gets no link that could change the account');
  const signIn = await anonClient().auth.signInWithPassword({ email: owner.email, password: owner.password });
  assert.equal(signIn.error, null, 'the owner still signs in with their own password');
});

test('an e-mail change to a taken address answers as one to a free address, and the taken one is never given away', async () => {
  const [mover, other] = await Promise.all([signedInUser('exists-mover'), signedInUser('exists-other')]);
  const free = uniqueEmail('exists-free').toLowerCase();
  const toTaken = await mover.client.auth.updateUser({ email: other.email });
  const toFree = await mover.client.auth.updateUser({ email: free });
  assert.equal(toTaken.error, null, toTaken.error?.message);
  assert.equal(toFree.error, null);
  assert.deepEqual(shapeOf(toTaken.data.user), shapeOf(toFree.data.user));
  assert.equal(toTaken.data.user.new_email, other.email);
  assert.equal(toTaken.data.user.email, mover.email, 'nothing changed yet');

  const told = await latestMail(other.email);
  assert.match(told.subject, /entered for another account/);
  assert.doesNotMatch(told.text_body, /verify\?token=/, 'no link completes the change');
  assert.match((await latestMail(free)).text_body, /verify\?token=.*type=email_change/);
  const others = await serviceClient().auth.admin.getUserById(other.id);
  assert.equal(others.data.user.email, other.email);
});

test("an account's e-mail changes are budgeted", async () => {
  const mover = await signedInUser('exists-budget');
  const statuses = [];
  for (let i = 0; i < 4; i += 1) {
    const answer = await mover.client.auth.updateUser({ email: uniqueEmail(`exists-budget-${i}`) });
    statuses.push(answer.error?.status ?? 200);
  }
  assert.deepEqual(statuses, [200, 200, 200, 429]);
});

test('a sign-in link that may not make an account answers alike for an address with and without one', async () => {
  const owner = await signedInUser('exists-otp');
  const unknown = uniqueEmail('exists-otp-none').toLowerCase();
  const ask = async (email) => {
    const response = await fetch(`${backendUrl}/auth/v1/otp`, {
      method: 'POST',
      headers: { apikey: publicKey, 'content-type': 'application/json' },
      body: JSON.stringify({ email, create_user: false }),
    });
    return { status: response.status, type: response.headers.get('content-type'), body: await response.text() };
  };
  const [withAccount, without] = [await ask(owner.email), await ask(unknown)];
  assert.deepEqual(without, withAccount);
  assert.equal(withAccount.status, 200);
  assert.match((await latestMail(owner.email)).subject, /sign-in link/i, 'the account gets its link');
  assert.deepEqual(await mailsTo(unknown), [], 'the unknown address gets nothing');
  assert.deepEqual(ownerRows("SELECT count(*) FROM auth.users WHERE lower(email) = :'email'", { email: unknown }), [['0']],
    'and no account is made');
});
