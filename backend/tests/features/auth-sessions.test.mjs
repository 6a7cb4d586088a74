// Sessions end when they should: a repeated sign-up before confirmation, a
// password change or recovery, signing out and deleting the account; and
// e-mail links only lead back to the site's own addresses.
import { randomUUID } from 'node:crypto';
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { restartServer } from '../fakes/server-control.mjs';
import { encodeFrame, rawSocket } from '../fakes/websocket-client.mjs';
import {
  anonClient, backendUrl, latestMail, linkIn, openLink, publicKey, serviceClient, signedInUser, signToken,
  uniqueEmail,
} from './support/backend.mjs';

const bearer = (token) => ({ apikey: publicKey, authorization: `Bearer ${token}` });

// Joins a realtime channel with the token; answers the join's status and reason.
async function realtimeJoin(token) {
  const ws = await rawSocket(`${backendUrl.replace(/^http/, 'ws')}/realtime/v1/websocket?apikey=${encodeURIComponent(publicKey)}&vsn=1.0.0`);
  ws.send(encodeFrame(0x1, JSON.stringify({
    topic: 'realtime:session-check', event: 'phx_join', payload: { config: {}, access_token: token }, ref: '1', join_ref: '1',
  })));
  const reply = JSON.parse((await ws.next()).data.toString());
  ws.socket.destroy();
  return { status: reply.payload.status, reason: reply.payload.response?.reason ?? '' };
}

// What each part of the backend answers for an access token.
async function answersFor(token) {
  const rest = await fetch(`${backendUrl}/rest/v1/artists?select=id`, { headers: bearer(token) });
  const storage = await fetch(`${backendUrl}/storage/v1/object/list/uploads`, {
    method: 'POST', headers: { ...bearer(token), 'content-type': 'application/json' }, body: JSON.stringify({ prefix: '' }),
  });
  const functions = await fetch(`${backendUrl}/functions/v1/checkUserAdminStatus`, { method: 'POST', headers: bearer(token) });
  const realtime = await realtimeJoin(token);
  return { rest, storage, functions, realtime };
}

test('a repeated sign-up before confirmation sets the password, and only the newest link confirms', async () => {
  const email = uniqueEmail('squat');
  const first = await anonClient().auth.signUp({ email, password: 'squatter-password' });
  assert.equal(first.error, null);
  const firstLink = linkIn(await latestMail(email));

  const second = await anonClient().auth.signUp({ email, password: 'owner-password', options: { data: { full_name: 'Real Owner' } } });
  assert.equal(second.error, null);
  assert.equal(second.data.user.identities.length, 1, 'answers like a fresh sign-up');
  const secondLink = linkIn(await latestMail(email));
  assert.notEqual(secondLink, firstLink);

  assert.equal((await openLink(firstLink)).fragment.get('error_code'), 'otp_expired', 'the earlier link no longer works');
  const confirmed = await openLink(secondLink);
  assert.ok(confirmed.fragment.get('access_token'), confirmed.location);

  const squatter = await anonClient().auth.signInWithPassword({ email, password: 'squatter-password' });
  assert.equal(squatter.error?.code, 'invalid_credentials');
  const owner = await anonClient().auth.signInWithPassword({ email, password: 'owner-password' });
  assert.equal(owner.error, null);
  assert.equal(owner.data.user.user_metadata.full_name, 'Real Owner');

  // Once confirmed, signing up again changes nothing.
  await anonClient().auth.signUp({ email, password: 'late-password' });
  assert.equal((await anonClient().auth.signInWithPassword({ email, password: 'owner-password' })).error, null);
  assert.ok((await anonClient().auth.signInWithPassword({ email, password: 'late-password' })).error);
});

test('resend gives a new confirmation link and ends the earlier one', async () => {
  const email = uniqueEmail('resend');
  await anonClient().auth.signUp({ email, password: 'long-enough' });
  const firstLink = linkIn(await latestMail(email));
  const resent = await anonClient().auth.resend({ type: 'signup', email });
  assert.equal(resent.error, null);
  const newLink = linkIn(await latestMail(email));
  assert.notEqual(newLink, firstLink);
  assert.equal((await openLink(firstLink)).fragment.get('error_code'), 'otp_expired');
  assert.ok((await openLink(newLink)).fragment.get('access_token'));
  // Unknown or confirmed addresses get the same answer and no mail.
  assert.equal((await anonClient().auth.resend({ type: 'signup', email: uniqueEmail('nobody') })).error, null);
});

test('a password change ends every other session and its refresh tokens, not its own', async () => {
  const user = await signedInUser('pw-change');
  const other = anonClient();
  const otherSession = (await other.auth.signInWithPassword({ email: user.email, password: user.password })).data.session;

  assert.equal((await user.client.auth.updateUser({ password: 'a-new-password' })).error, null);

  const ended = await fetch(`${backendUrl}/auth/v1/user`, { headers: bearer(otherSession.access_token) });
  assert.equal((await ended.json()).error_code, 'session_not_found');
  const refreshed = await anonClient().auth.refreshSession({ refresh_token: otherSession.refresh_token });
  assert.ok(refreshed.error, 'the other refresh token is gone');
  const stale = await fetch(`${backendUrl}/rest/v1/artists?select=id`, { headers: bearer(otherSession.access_token) });
  assert.equal(stale.status, 401);

  assert.equal((await user.client.auth.getUser()).error, null, 'the changing session carries on');
  assert.equal((await user.client.from('artists').select('id')).error, null);
  assert.equal((await user.client.auth.refreshSession()).error, null);
});

test('recovering an account ends the sessions it had', async () => {
  const user = await signedInUser('recover-ends');
  assert.equal((await anonClient().auth.resetPasswordForEmail(user.email)).error, null);
  const opened = await openLink(linkIn(await latestMail(user.email)));
  assert.equal(opened.fragment.get('type'), 'recovery');

  const ended = await fetch(`${backendUrl}/auth/v1/user`, { headers: bearer(user.session.access_token) });
  assert.equal((await ended.json()).error_code, 'session_not_found');
  const recovered = anonClient();
  const set = await recovered.auth.setSession({
    access_token: opened.fragment.get('access_token'), refresh_token: opened.fragment.get('refresh_token'),
  });
  assert.equal(set.error, null);
  assert.equal((await recovered.auth.updateUser({ password: 'recovered-password' })).error, null);
  assert.equal((await anonClient().auth.signInWithPassword({ email: user.email, password: 'recovered-password' })).error, null);
});

test('the token of a signed-out session stops working everywhere at once', async () => {
  const user = await signedInUser('signed-out');
  const token = user.session.access_token;
  const live = await answersFor(token);
  assert.deepEqual([live.rest.status, live.storage.status, live.functions.status, live.realtime.status],
    [200, 200, 200, 'ok']);

  assert.equal((await user.client.auth.signOut({ scope: 'local' })).error, null);
  const ended = await answersFor(token);
  assert.equal(ended.rest.status, 401);
  assert.deepEqual(await ended.rest.json(), {
    code: 'PT401', details: null, hint: null, message: 'Session from session_id claim in JWT does not exist',
  });
  assert.equal(ended.storage.status, 401);
  assert.equal(ended.functions.status, 401);
  assert.equal(ended.realtime.status, 'error');
  assert.match(ended.realtime.reason, /session/i);

  // Keys without a session (the public and service keys) are unaffected.
  assert.equal((await anonClient().from('artists').select('id').limit(1)).error, null);
  assert.equal((await serviceClient().from('artists').select('id').limit(1)).error, null);
});

test('a signed token whose session claim is missing, malformed or another user\'s is refused like a signed-out one', async () => {
  const user = await signedInUser('session-claims');
  const other = await signedInUser('session-claims-other');
  const live = JSON.parse(Buffer.from(user.session.access_token.split('.')[1], 'base64url').toString());
  const otherSession = JSON.parse(Buffer.from(other.session.access_token.split('.')[1], 'base64url').toString()).session_id;
  const cases = [
    ['the live session, upper-case', { session_id: live.session_id.toUpperCase() }, 200],
    ['no session claim', { session_id: undefined }, 401],
    ['a session claim that is no UUID', { session_id: `${live.session_id}x` }, 401],
    ['a session claim of another type', { session_id: 42 }, 401],
    ['another user\'s live session', { session_id: otherSession }, 401],
    ['a subject that is no UUID', { sub: 'not-a-uuid' }, 401],
  ];
  for (const [name, change, status] of cases) {
    const token = signToken({ ...live, ...change });
    const rest = await fetch(`${backendUrl}/rest/v1/artists?select=id`, { headers: bearer(token) });
    assert.equal(rest.status, status, name);
    const storage = await fetch(`${backendUrl}/storage/v1/object/list/uploads`, {
      method: 'POST', headers: { ...bearer(token), 'content-type': 'application/json' }, body: JSON.stringify({ prefix: '' }),
    });
    assert.equal(storage.status, status, name);
    if (status === 401) assert.equal((await rest.json()).code, 'PT401', name);
  }
});

test('a live change subscription ends when its session does', { timeout: 60000 }, async () => {
  const user = await signedInUser('live-feed');
  const ws = await rawSocket(`${backendUrl.replace(/^http/, 'ws')}/realtime/v1/websocket?apikey=${encodeURIComponent(publicKey)}&vsn=1.0.0`);
  const next = async () => JSON.parse((await ws.next()).data.toString());
  const topic = 'realtime:own-artists';
  ws.send(encodeFrame(0x1, JSON.stringify({
    topic, event: 'phx_join', ref: '1', join_ref: '1',
    payload: { config: { postgres_changes: [{ event: 'INSERT', schema: 'public', table: 'artists' }] }, access_token: user.session.access_token },
  })));
  assert.equal((await next()).payload.status, 'ok');
  assert.equal((await next()).payload.status, 'ok', 'postgres_changes ready');

  assert.equal((await user.client.auth.signOut({ scope: 'local' })).error, null);
  // An artist the user owns: delivered while the session lived, never after.
  const { error } = await serviceClient().from('artists').insert({ id: randomUUID(), name: `Band ${Date.now()}`, owner_email: user.email });
  assert.equal(error, null);
  const notice = await next();
  assert.deepEqual([notice.topic, notice.event, notice.payload.status], [topic, 'system', 'error']);
  assert.match(notice.payload.message, /session/i);
  assert.equal((await next()).event, 'phx_close');
  ws.socket.destroy();
});

test('the token of a deleted account stops working at once', async () => {
  const user = await signedInUser('deleted');
  const admin = await signedInUser('deleter');
  await serviceClient().from('user_roles').insert({ id: randomUUID(), email: admin.email, role: 'super_admin' });
  const deleted = await admin.client.functions.invoke('admin-delete-user', { body: { targetUserId: user.id } });
  assert.equal(deleted.error, null);
  const rest = await fetch(`${backendUrl}/rest/v1/artists?select=id`, { headers: bearer(user.session.access_token) });
  assert.equal(rest.status, 401);
  const functions = await fetch(`${backendUrl}/functions/v1/checkUserAdminStatus`, { method: 'POST', headers: bearer(user.session.access_token) });
  assert.equal(functions.status, 401);
});

test('e-mail links lead only to the site, configured origins and local hosts', async (t) => {
  await restartServer({ TOURVANE_SITE_URL: 'https://tourvane.app', TOURVANE_ALLOWED_ORIGINS: 'https://app.tourvane.example' });
  t.after(() => restartServer());
  const cases = [
    ['https://tourvane.app/reset-password', true],
    ['https://tourvane.app', true],
    ['https://TOURVANE.app/confirm', true],
    ['https://tourvane.app:443/confirm', true],
    ['https://app.tourvane.example/anywhere', true],
    ['http://localhost:5173/reset', true],
    ['tourvane://localhost/welcome', true],
    ['https://tourvane.app.evil.example/steal', false],
    ['https://tourvane.app@evil.example/steal', false],
    ['https://tourvane.app:8443/confirm', false],
    ['http://tourvane.app/confirm', false],
    ['https://app.tourvane.example.evil.example/', false],
    ['https://evil.example/tourvane.app', false],
    ['//evil.example/', false],
  ];
  for (const [target, allowed] of cases) {
    const url = `${backendUrl}/auth/v1/verify?token=not-a-token&type=signup&redirect_to=${encodeURIComponent(target)}`;
    const { status, location } = await openLink(url);
    assert.equal(status, 303, target);
    const base = location.split('#')[0];
    assert.equal(base, allowed ? target : 'https://tourvane.app', target);
  }
});
