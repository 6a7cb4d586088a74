// send-email, send-push and delete-account through the real functions client;
// a second server instance carries a fake push provider on loopback and a
// small hourly mail budget.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';

import { anonClient, backendUrl, publicKey, serviceClient, signedInUser, uid } from './support/backend.mjs';
import { startExtraServer, startFakeProvider } from './support/extraServer.mjs';

const service = serviceClient();
let provider;
let extra;

before(async () => {
  provider = await startFakeProvider((path, body) => ({ status: 200, body: { accepted: body.tokens.length } }));
  extra = await startExtraServer({ TOURVANE_PUSH_PROVIDER_URL: `${provider.url}/`, TOURVANE_PUSH_PROVIDER_KEY: 'push-key',
    TOURVANE_MAIL_HOURLY_LIMIT: '2' });
});
after(async () => {
  await extra?.stop();
  await provider?.stop();
});

// A function called on the extra server with the user's token.
async function callExtra(user, name, body) {
  const response = await fetch(`${extra.url}/functions/v1/${name}`, {
    method: 'POST',
    headers: { apikey: publicKey, Authorization: `Bearer ${user.session.access_token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  return { status: response.status, body: await response.json() };
}

async function failure(result) {
  assert.equal(result.data, null);
  assert.equal(result.error?.name, 'FunctionsHttpError');
  return { status: result.error.context.status, body: await result.error.context.json() };
}

async function insert(table, rows) {
  const { error } = await service.from(table).insert(rows);
  if (error) throw new Error(`${table}: ${error.message}`);
}

const outbox = async (userId) =>
  (await service.from('mail_outbox').select('recipient,subject,text_body,html_body,sender_user_id').eq('sender_user_id', userId).order('created_at')).data;

test('send-email puts a signed-in user\'s mail into the outbox with the sender recorded', async () => {
  const user = await signedInUser('mail-sender');
  const to = `to-${uid()}@example.test`;
  const sent = await user.client.functions.invoke('send-email', { body: { to, subject: 'Join us', body: 'Plain', html: '<p>Rich</p>', from: 'ceo@bank.test' } });
  assert.equal(sent.error, null);
  assert.deepEqual(sent.data, { success: true });
  assert.deepEqual(await outbox(user.id), [{ recipient: to, subject: 'Join us', text_body: 'Plain', html_body: '<p>Rich</p>', sender_user_id: user.id }]);

  const bad = [
    [{ to: `a@example.test, b@example.test`, subject: 'S', body: 'B' }, /to must be one e-mail address/],
    [{ to: 'a@example.test\r\nBcc: x@example.test', subject: 'S', body: 'B' }, /to must be one e-mail address/],
    [{ to: 'a@example.test', body: 'B' }, /subject is required/],
    [{ to: 'a@example.test', subject: 'S' }, /body or html is required/],
  ];
  for (const [body, message] of bad) {
    const refused = await failure(await user.client.functions.invoke('send-email', { body }));
    assert.equal(refused.status, 400, JSON.stringify(body));
    assert.match(refused.body.error, message);
  }
  const anonymous = await failure(await anonClient().functions.invoke('send-email', { body: { to, subject: 'S', body: 'B' } }));
  assert.equal(anonymous.status, 401);
  assert.equal((await outbox(user.id)).length, 1);
});

test('send-email refuses mail beyond the hourly budget of each user', async () => {
  const [user, other] = await Promise.all([signedInUser('mail-budget'), signedInUser('mail-budget-other')]);
  const mail = { to: `to-${uid()}@example.test`, subject: 'S', body: 'B' };
  const answers = await Promise.all([1, 2, 3].map(() => callExtra(user, 'send-email', mail)));
  assert.deepEqual(answers.map((a) => a.status).sort(), [200, 200, 429]);
  assert.match(answers.find((a) => a.status === 429).body.error, /at most 2 per hour/);
  assert.equal((await outbox(user.id)).length, 2);
  assert.equal((await callExtra(other, 'send-email', mail)).status, 200);
});

test('send-push: recipients by id only oneself; no device, provider unset and the fake provider', async () => {
  const [user, other, deviceless] = await Promise.all(['push-self', 'push-other', 'push-none'].map((tag) => signedInUser(tag)));
  const token = uid('device');
  await insert('device_push_tokens', { id: uid('dpt'), user_id: user.id, token, platform: 'ios' });
  const message = { user_ids: [user.id], title: 'Test push', body: 'If you can see this, the pipeline is alive.', data: { source: 'debug-test-button' } };

  const unset = await failure(await user.client.functions.invoke('send-push', { body: message }));
  assert.deepEqual(unset, { status: 503, body: { error: 'The push delivery provider is not configured (set TOURVANE_PUSH_PROVIDER_URL)' } });
  const recorded = (await user.client.from('push_messages').select('recipient_user_ids,title,body,data,device_count,outcome')).data;
  assert.deepEqual(recorded, [{ recipient_user_ids: [user.id], title: message.title, body: message.body, data: message.data, device_count: 1,
    outcome: 'provider_missing' }]);

  assert.deepEqual((await deviceless.client.functions.invoke('send-push', { body: { user_ids: [deviceless.id], title: 'T' } })).data, { total: 0 });
  const foreign = await failure(await user.client.functions.invoke('send-push', { body: { user_ids: [user.id, other.id], title: 'T' } }));
  assert.equal(foreign.status, 403);
  const anonymous = await failure(await anonClient().functions.invoke('send-push', { body: message }));
  assert.equal(anonymous.status, 401);
  assert.equal((await failure(await user.client.functions.invoke('send-push', { body: { title: 'T' } }))).status, 400);

  const delivered = await callExtra(user, 'send-push', message);
  assert.deepEqual(delivered, { status: 200, body: { total: 1 } });
  const seen = provider.requests.at(-1);
  assert.equal(seen.path, '/v1/send');
  assert.equal(seen.authorization, 'Bearer push-key');
  assert.deepEqual(seen.body, { tokens: [{ token, platform: 'ios' }], title: message.title, body: message.body, data: message.data });
  assert.equal((await callExtra(other, 'send-push', { user_ids: [user.id], title: 'T' })).status, 403);
});

test('send-push to a tour: only its administrators, reaching everyone tied to it less the sender', async () => {
  const [owner, crew, viewer, stranger] = await Promise.all(['tour-push-owner', 'tour-push-crew', 'tour-push-viewer', 'tour-push-stranger']
    .map((tag) => signedInUser(tag)));
  const artistId = uid('artist');
  await insert('artists', { id: artistId, name: `Push ${artistId}`, owner_email: owner.email });
  const tourId = uid('tour');
  await insert('tours', { id: tourId, name: 'Push tour', artist_id: artistId });
  await insert('tour_members', { id: uid('tm'), tour_id: tourId, user_id: crew.id, tour_role: 'editor' });
  await insert('artist_permissions', { id: uid('g'), artist_id: artistId, user_email: viewer.email, permission_level: 'viewer' });
  const tokens = Object.fromEntries([owner, crew, viewer, stranger].map((u) => [u.id, uid('device')]));
  await insert('device_push_tokens', Object.entries(tokens).map(([userId, token]) => ({ id: uid('dpt'), user_id: userId, token, platform: 'android' })));

  for (const user of [viewer, crew, stranger]) {
    assert.equal((await callExtra(user, 'send-push', { tour_id: tourId, title: 'Doors at 7' })).status, 403, user.email);
  }
  const sent = await callExtra(owner, 'send-push', { tour_id: tourId, exclude_self: true, title: 'Doors at 7', body: 'Changed', data: { kind: 'broadcast', tour_id: tourId } });
  assert.deepEqual(sent, { status: 200, body: { total: 2 } });
  const reached = provider.requests.at(-1).body.tokens.map((t) => t.token).sort();
  assert.deepEqual(reached, [tokens[crew.id], tokens[viewer.id]].sort());
  const record = (await owner.client.from('push_messages').select('sent_to_tour_id,recipient_user_ids,accepted_count,outcome').eq('sent_to_tour_id', tourId).single()).data;
  assert.deepEqual({ ...record, recipient_user_ids: record.recipient_user_ids.sort() },
    { sent_to_tour_id: tourId, recipient_user_ids: [crew.id, viewer.id].sort(), accepted_count: 2, outcome: 'sent' });
});

test('delete-account removes the account and the caller\'s own rows; shared artists and tours stay', async () => {
  const [leaver, teammate] = await Promise.all([signedInUser('leaver'), signedInUser('leaver-mate')]);
  const artistId = uid('artist');
  await insert('artists', { id: artistId, name: `Shared ${artistId}`, owner_email: leaver.email, created_by: leaver.id });
  const tourId = uid('tour');
  await insert('tours', { id: tourId, name: 'Shared tour', artist_id: artistId, created_by: leaver.id });
  const mateMember = uid('m');
  await insert('artist_members', [{ id: mateMember, artist_id: artistId, user_id: teammate.id, role: 'editor' },
    { id: uid('m'), artist_id: artistId, user_id: leaver.id, role: 'admin' }]);
  await insert('tour_members', { id: uid('tm'), tour_id: tourId, user_id: leaver.id, tour_role: 'admin' });
  await insert('artist_permissions', { id: uid('g'), artist_id: artistId, user_email: leaver.email.toUpperCase() });
  await insert('device_push_tokens', { id: uid('dpt'), user_id: leaver.id, token: uid('device') });
  await insert('notifications', { id: uid('n'), user_id: leaver.id, title: 'Hi' });
  await insert('personal_events', { id: uid('pe'), user_id: leaver.id });
  const mateNote = uid('n');
  await insert('notifications', { id: mateNote, user_id: teammate.id, title: 'Keep' });

  assert.equal((await failure(await anonClient().functions.invoke('delete-account'))).status, 401);
  const deleted = await leaver.client.functions.invoke('delete-account');
  assert.equal(deleted.error, null);
  assert.deepEqual(deleted.data, { success: true });

  assert.ok((await anonClient().auth.signInWithPassword({ email: leaver.email, password: leaver.password })).error, 'password refused');
  const count = async (table, column, value) => (await service.from(table).select('id').eq(column, value)).data.length;
  for (const [table, column] of [['profiles', 'id'], ['device_push_tokens', 'user_id'], ['notifications', 'user_id'], ['personal_events', 'user_id'],
    ['artist_members', 'user_id'], ['tour_members', 'user_id']]) {
    assert.equal(await count(table, column, leaver.id), 0, table);
  }
  assert.equal((await service.from('artist_permissions').select('id').eq('artist_id', artistId)).data.length, 0);
  assert.equal(await count('artists', 'id', artistId), 1);
  assert.equal(await count('tours', 'id', tourId), 1);
  assert.equal(await count('artist_members', 'id', mateMember), 1);
  assert.equal(await count('notifications', 'id', mateNote), 1);
  assert.equal((await teammate.client.from('tours').select('id').eq('id', tourId)).data.length, 1);
  // The ended session's token no longer works.
  const stale = await fetch(`${backendUrl}/rest/v1/tours?select=id`, { headers: { apikey: publicKey, Authorization: `Bearer ${leaver.session.access_token}` } });
  assert.equal(stale.status, 401);
});
