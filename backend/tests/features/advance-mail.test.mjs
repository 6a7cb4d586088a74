// The conversations of advance requests and the mailbox sign-in, against a
// second server instance pointed at a fake mail provider on loopback: the
// settings each name themselves when unset, a sign-in belongs to its starter
// and is filled once, the tokens never reach a row a user reads, replies go
// out from the product sender or the user's mailbox, and inbound replies are
// stored once with their tour and reach only that tour's subscribers.
import '../fakes/websocket-global.mjs';
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { must, publicKey, serviceClient, signedInUser, uid } from './support/backend.mjs';
import { startExtraServer } from './support/extraServer.mjs';
import { startFakeMailProvider } from './support/fakeMailProvider.mjs';

const PRODUCT_SITE = 'https://tourvane.example';
const options = { timeout: 120000 };
const service = serviceClient();
let provider;
let extra;
let t;

async function call(server, session, name, body = {}) {
  const response = await fetch(`${server}/functions/v1/${name}`, {
    method: 'POST',
    headers: { apikey: publicKey, 'Content-Type': 'application/json', ...(session ? { Authorization: `Bearer ${session.access_token}` } : {}) },
    body: JSON.stringify(body),
  });
  return { status: response.status, body: await response.json() };
}

async function tourOf(owner, label) {
  const artist = { id: uid('artist'), name: `Mail ${label} ${randomUUID()}`, owner_email: owner.email };
  await must(service.from('artists').insert(artist), 'artist');
  const tour = { id: uid('tour'), name: `${label} tour`, artist_id: artist.id, artist_name: artist.name };
  await must(service.from('tours').insert(tour), 'tour');
  const date = { id: uid('date'), tour_id: tour.id, name: 'Apollo', city: 'Manchester', date: '2026-07-06' };
  await must(service.from('tour_dates').insert(date), 'date');
  return { tour, date };
}

async function request(user, place, values = {}) {
  const row = { id: uid('req'), tour_id: place.tour.id, venue_id: place.date.id, venue_name: 'Apollo', show_date: '2026-07-06', category: 'general',
    recipient_email: 'promoter@venue.test', status: 'sent', sent_at: new Date().toISOString(), token: randomUUID(), ...values };
  await must(user.client.from('advance_requests').insert(row), 'request');
  return row;
}

const replyBody = (r, values = {}) => ({ advance_request_id: r.id, recipient_email: r.recipient_email, tour_id: r.tour_id, venue_id: r.venue_id,
  category: 'general', subject: 'forged subject', message_body: '<p>Hi <script>alert(1)</script>there</p>', cc_emails: ['Second@Venue.test', 'nonsense'],
  attachments: [], sender_name: 'Forged Name', sender_email: 'forged@evil.test', ...values });

async function connect(user, server = extra.url) {
  const redirect = `${PRODUCT_SITE}/oauth-callback`;
  const answer = await call(server, user.session, 'connect-email-provider', { provider: 'gmail', code: provider.issueCode(redirect, user.email), redirect_uri: redirect });
  assert.equal(answer.body.success, true, JSON.stringify(answer.body));
  return answer.body;
}

before(async () => {
  provider = await startFakeMailProvider();
  extra = await startExtraServer({ TOURVANE_PRODUCT_SITE_URL: PRODUCT_SITE, ...provider.settings() });
  const [owner, stranger] = await Promise.all([signedInUser('mail-owner'), signedInUser('mail-stranger')]);
  // Mail goes out under the sender's own profile name, never one the request names.
  await must(service.from('profiles').update({ full_name: 'Ada Advance' }).eq('id', owner.id), 'profile name');
  const [own, foreign] = await Promise.all([tourOf(owner, 'Own'), tourOf(stranger, 'Foreign')]);
  t = { owner, stranger, own, foreign };
});
after(async () => {
  await extra?.stop();
  await provider?.stop();
});

test('each unset mail setting is named by the error', options, async () => {
  const full = provider.settings();
  const cases = [
    ['no provider', {}, 'TOURVANE_MAIL_PROVIDER_URL'],
    ['no client id', { ...full, TOURVANE_MAIL_OAUTH_CLIENT_ID: '' }, 'TOURVANE_MAIL_OAUTH_CLIENT_ID'],
    ['no client secret', { ...full, TOURVANE_MAIL_OAUTH_CLIENT_SECRET: '' }, 'TOURVANE_MAIL_OAUTH_CLIENT_SECRET'],
  ];
  for (const [what, settings, name] of cases) {
    const server = await startExtraServer(settings);
    try {
      for (const fn of ['start-oauth-flow', 'connect-email-provider']) {
        const answer = await call(server.url, t.owner.session, fn, { provider: 'gmail', code: 'x', redirect_uri: 'https://x.test/oauth-callback' });
        assert.equal(answer.status, 503, `${what} ${fn}`);
        assert.match(answer.body.error, new RegExp(name), `${what} ${fn}`);
      }
    } finally {
      await server.stop();
    }
  }
});

test('a desktop sign-in belongs to its starter, takes its code once and keeps the tokens out of every readable row', options, async () => {
  const { owner, stranger } = t;
  const started = await call(extra.url, owner.session, 'start-oauth-flow', { provider: 'gmail' });
  assert.equal(started.status, 200, JSON.stringify(started.body));
  const state = started.body.state;
  const [pending] = await must(owner.client.from('pending_oauth_authorizations').select('id, oauth_code, expires_at').eq('id', state), 'pending');
  assert.equal(pending.oauth_code, null);
  const minutes = (new Date(pending.expires_at) - Date.now()) / 60000;
  assert.ok(minutes > 9 && minutes <= 10, `expires in ${minutes} minutes`);

  // Nobody else reads it, and no client writes the code itself.
  assert.deepEqual(await must(stranger.client.from('pending_oauth_authorizations').select('id').eq('id', state), 'stranger read'), []);
  await owner.client.from('pending_oauth_authorizations').update({ oauth_code: 'mine' }).eq('id', state);
  const forged = await owner.client.from('pending_oauth_authorizations').insert({ id: uid('p'), user_id: owner.id, oauth_code: 'x' });
  assert.ok(forged.error, 'a client cannot make a pending sign-in');

  const redirect = `${PRODUCT_SITE}/oauth-callback`;
  const code = provider.issueCode(redirect, 'Ada@Mailbox.test');
  const deposited = await call(extra.url, null, 'deposit-oauth-code', { state, code });
  assert.equal(deposited.status, 200, JSON.stringify(deposited.body));
  assert.ok(!JSON.stringify(deposited.body).includes(code), 'the deposit never answers the code');
  const again = await call(extra.url, null, 'deposit-oauth-code', { state, code: 'code-other' });
  assert.equal(again.status, 404, 'a pending sign-in is filled once');
  const [filled] = await must(owner.client.from('pending_oauth_authorizations').select('oauth_code').eq('id', state), 'filled');
  assert.equal(filled.oauth_code, code);

  await must(service.from('pending_oauth_authorizations').update({ expires_at: new Date(Date.now() - 1000).toISOString() }).eq('id', state), 'expire');
  const expired = await call(extra.url, owner.session, 'start-oauth-flow', { provider: 'gmail' });
  await must(service.from('pending_oauth_authorizations').update({ expires_at: new Date(Date.now() - 1000).toISOString() }).eq('id', expired.body.state), 'expire 2');
  assert.equal((await call(extra.url, null, 'deposit-oauth-code', { state: expired.body.state, code: 'late' })).status, 404, 'an expired sign-in takes no code');

  const connected = await call(extra.url, owner.session, 'connect-email-provider', { provider: 'gmail', code, redirect_uri: redirect });
  assert.deepEqual(
    [connected.body.success, connected.body.stage, connected.body.token_saved, connected.body.connected_email],
    [true, 'verified_persisted', true, 'ada@mailbox.test'],
    JSON.stringify(connected.body),
  );
  assert.ok(connected.body.token_expires_at);
  await must(owner.client.from('pending_oauth_authorizations').delete().eq('id', state), 'the starter deletes the pending row');

  const status = await call(extra.url, owner.session, 'get-email-connection-status');
  assert.deepEqual(status.body.connections.map((c) => [c.provider, c.connected_email, c.token_saved]), [['gmail', 'ada@mailbox.test', true]]);
  const rows = await must(owner.client.from('email_connections').select('*'), 'connection rows');
  const issued = provider.state.exchanges.length;
  assert.ok(issued > 0);
  const readable = JSON.stringify(rows);
  assert.ok(!/access-|refresh-/.test(readable), 'no token in the rows the user reads: ' + readable);
  assert.deepEqual(Object.keys(rows[0]).filter((k) => /token/.test(k)).sort(), ['token_expires_at', 'token_saved']);
  assert.deepEqual(await must(stranger.client.from('email_connections').select('id'), 'stranger connections'), []);
  const write = await owner.client.from('email_connections').update({ token_saved: false }).eq('user_id', owner.id).select();
  assert.deepEqual(write.data ?? [], [], 'the status is written by the server only');

  // A code whose redirect address differs from the consent request's is refused by the provider.
  const mismatch = await call(extra.url, owner.session, 'connect-email-provider', { provider: 'gmail', code: provider.issueCode(redirect), redirect_uri: 'http://127.0.0.1:1/oauth-callback' });
  assert.equal(mismatch.body.success, false);
  assert.equal(mismatch.body.token_saved, false);

  const disconnected = await call(extra.url, owner.session, 'disconnect-email-provider', { provider: 'gmail' });
  assert.equal(disconnected.body.success, true);
  assert.deepEqual((await call(extra.url, owner.session, 'get-email-connection-status')).body.connections, []);
});

test('the sign-in diagnostics are for administrators only', options, async () => {
  const admin = await signedInUser('mail-admin');
  await must(service.from('profiles').update({ role: 'admin' }).eq('id', admin.id), 'admin role');
  const refused = await call(extra.url, t.stranger.session, 'get-oauth-diagnostics');
  assert.equal(refused.status, 403);
  const answer = await call(extra.url, admin.session, 'get-oauth-diagnostics');
  assert.equal(answer.status, 200, JSON.stringify(answer.body));
  assert.equal(answer.body.redirect_uri_token, `${PRODUCT_SITE}/oauth-callback`);
  assert.equal(answer.body.client_id_last4, provider.clientId.slice(-4));
  assert.match(answer.body.scopes_requested, /gmail\.send/);
  assert.equal(answer.body.token_saved, false);
});

test('a reply without a thread goes from the product sender, Reply-To the caller, for the tour\'s editors only', options, async () => {
  const r = await request(t.owner, t.own);
  const sent = await call(extra.url, t.owner.session, 'send-threaded-reply', replyBody(r));
  assert.equal(sent.status, 200, JSON.stringify(sent.body));
  const [mail] = await must(service.from('mail_outbox').select('*').eq('recipient', 'promoter@venue.test').eq('sender_user_id', t.owner.id)
    .order('created_at', { ascending: false }).limit(1), 'mail');
  assert.equal(mail.subject, 'Re: Advance Form - Apollo');
  assert.equal(mail.reply_to, t.owner.email);
  assert.equal(mail.sender_name, 'Ada Advance');
  assert.deepEqual(mail.cc_recipients, ['second@venue.test']);
  assert.ok(!/script/i.test(mail.html_body), mail.html_body);
  const [thread] = await must(t.owner.client.from('advance_email_threads').select('*').eq('advance_request_id', r.id), 'thread');
  assert.equal(thread.id, sent.body.thread_id);
  const messages = await must(t.owner.client.from('advance_email_messages').select('direction, subject, tour_id, cc_emails').eq('thread_id', thread.id), 'messages');
  assert.deepEqual(messages, [{ direction: 'outbound', subject: 'Re: Advance Form - Apollo', tour_id: t.own.tour.id, cc_emails: ['second@venue.test'] }]);

  const cases = [
    ['another user', t.stranger.session, {}, 403],
    ['no session', null, {}, 401],
    ['another recipient', t.owner.session, { recipient_email: 'victim@else.test' }, 404],
    ['a file from elsewhere', t.owner.session, { attachments: [{ url: 'https://evil.test/x.pdf', filename: 'x.pdf' }] }, 400],
    ['another request\'s thread', t.owner.session, { thread_id: uid('thread') }, 400],
  ];
  for (const [what, session, values, status] of cases) {
    const answer = await call(extra.url, session, 'send-threaded-reply', replyBody(r, values));
    assert.equal(answer.status, status, `${what}: ${JSON.stringify(answer.body)}`);
  }
});

function subscribed(channel) {
  return new Promise((resolve, reject) => {
    channel.subscribe((status, error) => {
      if (status === 'SUBSCRIBED') resolve(channel);
      else if (status === 'CHANNEL_ERROR' || status === 'TIMED_OUT') reject(error ?? new Error(status));
    });
  });
}

function inserts(user, tourId, seen) {
  let arrived;
  const next = () => new Promise((resolve) => { arrived = resolve; });
  const channel = user.client.channel(`advance-messages-${tourId}`)
    .on('postgres_changes', { event: 'INSERT', schema: 'public', table: 'advance_email_messages' }, (payload) => {
      seen.push(payload.new);
      arrived?.(payload.new);
    });
  return { channel, next };
}

test('replies from the user\'s mailbox thread, and inbound replies are stored once and reach only the tour\'s subscribers', options, async () => {
  const { owner, stranger } = t;
  await connect(owner);
  await connect(stranger);
  const r = await request(owner, t.own);
  const first = await call(extra.url, owner.session, 'send-advance-message-as-user', replyBody(r, { message_body: '<p>First</p>' }));
  assert.equal(first.status, 200, JSON.stringify(first.body));
  const second = await call(extra.url, owner.session, 'send-advance-message-as-user', replyBody(r, { message_body: '<p>Second</p>', thread_id: first.body.thread_id }));
  assert.equal(second.status, 200, JSON.stringify(second.body));
  const [one, two] = provider.state.sent.slice(-2);
  assert.deepEqual([one.from, one.to, one.subject], [owner.email, ['promoter@venue.test'], 'Re: Advance Form - Apollo']);
  assert.equal(two.in_reply_to, one.id, 'the second message answers the first');

  const ownSeen = [];
  const strangerSeen = [];
  const ownFeed = inserts(owner, t.own.tour.id, ownSeen);
  const strangerFeed = inserts(stranger, t.own.tour.id, strangerSeen);
  await Promise.all([subscribed(ownFeed.channel), subscribed(strangerFeed.channel)]);

  const reply = { id: `<${randomUUID()}@venue.test>`, from: 'Promoter@Venue.test', to: [owner.email], cc: ['second@venue.test'], subject: 'Re: Advance',
    text: 'All good\nSee you', sent_at: new Date().toISOString(), in_reply_to: two.id, attachments: [{ url: 'javascript:x', filename: 'bad' }, { url: 'https://files.venue.test/plot.pdf', filename: 'plot.pdf' }] };
  provider.state.inbox.push(reply);
  const arrived = ownFeed.next();
  const synced = await call(extra.url, owner.session, 'sync-inbound-emails', { thread_ids: [first.body.thread_id] });
  assert.deepEqual(synced.body, { synced: 1 });
  const heard = await arrived;
  assert.equal(heard.thread_id, first.body.thread_id);
  assert.equal(heard.tour_id, t.own.tour.id);
  const [stored] = await must(owner.client.from('advance_email_messages').select('*').eq('provider_message_id', reply.id), 'inbound');
  assert.deepEqual([stored.direction, stored.from_email, stored.body, stored.attachments.map((a) => a.filename)], ['inbound', 'promoter@venue.test', 'All good\nSee you', ['plot.pdf']]);
  assert.deepEqual((await call(extra.url, owner.session, 'sync-inbound-emails', { thread_ids: [first.body.thread_id] })).body, { synced: 0 }, 'stored once');

  // The stranger's sync with the owner's thread id takes nothing from it.
  const strangerReply = { ...reply, id: `<${randomUUID()}@venue.test>` };
  provider.state.inbox.push(strangerReply);
  assert.deepEqual((await call(extra.url, stranger.session, 'sync-inbound-emails', { thread_ids: [first.body.thread_id] })).body, { synced: 0 });

  // A later message of the stranger's own tour reaches the stranger's subscription; the owner's never did.
  const foreignFeed = inserts(stranger, t.foreign.tour.id, strangerSeen);
  await subscribed(foreignFeed.channel);
  const own = await request(stranger, t.foreign);
  const heardOwn = foreignFeed.next();
  await call(extra.url, stranger.session, 'send-threaded-reply', replyBody(own));
  const foreignMessage = await heardOwn;
  assert.equal(foreignMessage.tour_id, t.foreign.tour.id);
  assert.ok(strangerSeen.every((m) => m.tour_id === t.foreign.tour.id), 'the stranger heard nothing of the owner\'s tour');
  assert.ok(ownSeen.every((m) => m.tour_id === t.own.tour.id));
  for (const feed of [ownFeed, strangerFeed, foreignFeed]) await feed.channel.unsubscribe();
  for (const user of [owner, stranger]) user.client.realtime.disconnect();

  const noConnection = await signedInUser('mail-none');
  assert.equal((await call(extra.url, noConnection.session, 'sync-inbound-emails', { thread_ids: [] })).body.reason, 'no_connection');
});

test('tour editors delete their tour\'s messages and threads; nobody writes messages directly', options, async () => {
  const r = await request(t.owner, t.own);
  const sent = await call(extra.url, t.owner.session, 'send-threaded-reply', replyBody(r));
  const threadId = sent.body.thread_id;
  const forged = await t.owner.client.from('advance_email_messages').insert({ id: uid('m'), tour_id: t.own.tour.id, thread_id: threadId, direction: 'inbound', body: 'x' });
  assert.ok(forged.error, 'messages are written by the server only');
  assert.deepEqual(await must(t.stranger.client.from('advance_email_messages').delete().eq('thread_id', threadId).select(), 'stranger delete'), []);
  await must(t.owner.client.from('advance_email_messages').delete().eq('thread_id', threadId), 'owner deletes messages');
  await must(t.owner.client.from('advance_email_threads').delete().eq('id', threadId), 'owner deletes the thread');
  await must(t.owner.client.from('advance_requests').delete().eq('id', r.id), 'owner deletes the request');
  assert.deepEqual(await must(service.from('advance_email_messages').select('id').eq('thread_id', threadId), 'gone'), []);
});

