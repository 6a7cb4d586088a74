// Realtime through the real realtime client: postgres_changes as each
// subscriber may see them, filters, broadcasts, both protocol versions,
// reconnection after a server restart, and hostile frames on the socket.
// Broadcast is off unless a server allows it (realtime_broadcast): the local
// server runs these tests with it on, and a server with the default refuses it.
import '../fakes/websocket-global.mjs';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import net from 'node:net';
import path from 'node:path';

import { restartServer, root } from '../fakes/server-control.mjs';
import { encodeFrame, rawSocket } from '../fakes/websocket-client.mjs';
import { anonClient, backendUrl, publicKey, serviceClient, signToken, signedInUser as newSignedInUser, uid } from './support/backend.mjs';
import { startExtraServer } from './support/extraServer.mjs';

const socketUrl = (vsn = '2.0.0', key = publicKey, server = backendUrl) =>
  `${server.replace(/^http/, 'ws')}/realtime/v1/websocket?apikey=${encodeURIComponent(key)}&vsn=${vsn}`;

const probe = await rawSocket(socketUrl()).catch(() => null);
const mounted = probe?.status === 101;
probe?.socket.destroy();
// A hung step fails its test instead of the whole run.
const options = { skip: !mounted && 'realtime is not mounted in this server build', timeout: 60000 };

// Registered after the probe: the hooks start running while this module still awaits.
const withBroadcast = { TOURVANE_REALTIME_BROADCAST: 'true' };
before(() => restartServer(withBroadcast));
// Every realtime client of this file is closed before the last restart: one left subscribed would
// reconnect to the restarted server and keep this file's process from ending.
const clients = [];
async function signedInUser(tag) {
  const user = await newSignedInUser(tag);
  clients.push(user.client);
  return user;
}
after(async () => {
  for (const client of clients) {
    await client.removeAllChannels();
    client.realtime.disconnect();
  }
  await restartServer();
});

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function waitFor(check, timeoutMs, what) {
  const start = Date.now();
  while (Date.now() - start < timeoutMs) {
    const value = check();
    if (value) return value;
    await sleep(10);
  }
  assert.fail(`timed out after ${timeoutMs} ms waiting for ${what}`);
}

function subscribed(channel, timeoutMs = 15000) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${channel.topic} was not joined within ${timeoutMs} ms`)), timeoutMs);
    channel.subscribe((status, error) => {
      clearTimeout(timer);
      if (status === 'SUBSCRIBED') resolve(channel);
      else reject(error ?? new Error(status));
    });
  });
}

async function write(table, action) {
  const { error } = await action(serviceClient().from(table));
  if (error) throw new Error(`${table}: ${error.message}`);
}

// An artist with `member` as an editor; answers the artist id and the member row id.
async function artistWithMember(member) {
  const artistId = uid('artist');
  await write('artists', (t) => t.insert({ id: artistId, name: `Band ${artistId}`, owner_email: 'nobody@example.test' }));
  const rowId = uid('member');
  await write('artist_members', (t) => t.insert({ id: rowId, artist_id: artistId, user_id: member.id, role: 'editor' }));
  return { artistId, rowId };
}

test('changes reach subscribers who may read the row, through their filters', options, async () => {
  const alice = await signedInUser('rt-alice');
  const bob = await signedInUser('rt-bob');
  const { artistId, rowId } = await artistWithMember(alice);

  const own = [];
  const inserts = [];
  const aliceChannel = alice.client.channel('artist_members_realtime')
    .on('postgres_changes', { event: '*', schema: 'public', table: 'artist_members', filter: `user_id=eq.${alice.id}` }, (p) => own.push(p))
    .on('postgres_changes', { event: 'INSERT', schema: 'public', table: 'artist_members' }, (p) => inserts.push(p));
  const bobSeen = [];
  const bobChannel = bob.client.channel('artist_members_realtime')
    .on('postgres_changes', { event: '*', schema: 'public', table: 'artist_members' }, (p) => bobSeen.push(p));
  await Promise.all([subscribed(aliceChannel), subscribed(bobChannel)]);
  // The bindings came back in order with the server's ids.
  assert.ok(aliceChannel.bindings.postgres_changes.every((b) => b.id !== undefined));

  // Another member's row of Alice's artist: her unfiltered binding sees it within a second, her filter does not.
  const otherRow = uid('member');
  const before = Date.now();
  await write('artist_members', (t) => t.insert({ id: otherRow, artist_id: artistId, user_id: uid('someone'), role: 'viewer' }));
  const event = await waitFor(() => inserts.find((p) => p.new.id === otherRow), 1000, 'the insert');
  assert.ok(Date.now() - before < 1000);
  assert.equal(event.eventType, 'INSERT');
  assert.equal(event.table, 'artist_members');
  assert.equal(event.new.artist_id, artistId);
  assert.match(event.new.created_at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);

  // Alice's own row: the filtered binding sees the update and the delete.
  await write('artist_members', (t) => t.update({ role: 'admin' }).eq('id', rowId));
  const update = await waitFor(() => own.find((p) => p.eventType === 'UPDATE'), 1000, 'the update');
  assert.equal(update.new.role, 'admin');
  assert.equal(update.old.id, rowId);
  await write('artist_members', (t) => t.delete().eq('id', rowId));
  const deletion = await waitFor(() => own.find((p) => p.eventType === 'DELETE'), 1000, 'the delete');
  assert.deepEqual(deletion.old, { id: rowId });

  await sleep(300);
  assert.equal(own.filter((p) => p.new?.id === otherRow).length, 0, 'the filter kept out the other member');
  assert.deepEqual(bobSeen, [], 'Bob may read none of these rows, deleted ones included');
  await alice.client.removeChannel(aliceChannel);
  await bob.client.removeChannel(bobChannel);
});

test('broadcasts reach the other subscribers of a channel', options, async () => {
  const alice = await signedInUser('rt-sender');
  const bob = await signedInUser('rt-receiver');
  const name = `room-${uid('b')}`;
  const heard = [];
  const bobRoom = bob.client.channel(name).on('broadcast', { event: 'ping' }, (p) => heard.push(p));
  const aliceRoom = alice.client.channel(name, { config: { broadcast: { ack: true } } });
  await Promise.all([subscribed(bobRoom), subscribed(aliceRoom)]);
  assert.equal(await aliceRoom.send({ type: 'broadcast', event: 'ping', payload: { n: 1 } }), 'ok');
  const message = await waitFor(() => heard[0], 1000, 'the broadcast');
  assert.deepEqual(message.payload, { n: 1 });
  await alice.client.removeAllChannels();
  await bob.client.removeAllChannels();
});

test('a server that does not allow broadcast refuses it to anonymous and signed-in subscribers alike', options, async () => {
  const closed = await startExtraServer({});
  try {
    const user = await signedInUser('rt-closed');
    const topic = `realtime:closed-${uid('c')}`;
    for (const [who, token] of [['anonymous', publicKey], ['signed in', user.session.access_token]]) {
      const [sender, listener] = await Promise.all([rawSocket(socketUrl('2.0.0', publicKey, closed.url)), rawSocket(socketUrl('2.0.0', publicKey, closed.url))]);
      for (const [ws, ref] of [[sender, '1'], [listener, '2']]) {
        ws.send(encodeFrame(0x1, JSON.stringify([ref, ref, topic, 'phx_join', { config: { broadcast: { self: true } }, access_token: token }])));
        assert.equal(JSON.parse((await ws.next()).data.toString())[4].status, 'ok', who);
      }
      // Frames up to the reply to `ref`; none of them may be a broadcast.
      const replyTo = async (ws, ref) => {
        for (;;) {
          const frame = await ws.next(5000);
          assert.ok(frame, `${who}: no reply to ${ref}`);
          const message = JSON.parse(frame.data.toString());
          assert.notEqual(message[3], 'broadcast', who);
          if (message[1] === ref && message[3] === 'phx_reply') return message[4];
        }
      };
      sender.send(encodeFrame(0x1, JSON.stringify(['1', '3', topic, 'broadcast', { type: 'broadcast', event: 'spoof', payload: { n: 1 } }])));
      const refused = await replyTo(sender, '3');
      assert.equal(refused.status, 'error', who);
      assert.match(refused.response.reason, /broadcast is not available/, who);
      // The listener gets the answer to its own heartbeat and nothing broadcast before it.
      listener.send(encodeFrame(0x1, JSON.stringify([null, '4', 'phoenix', 'heartbeat', {}])));
      assert.equal((await replyTo(listener, '4')).status, 'ok', who);
      sender.socket.destroy();
      listener.socket.destroy();
    }
  } finally {
    await closed.stop();
  }
});

test('the object frames of protocol 1.0.0, heartbeats and join refusals', options, async () => {
  const ws = await rawSocket(socketUrl('1.0.0'));
  assert.equal(ws.accepted, true);
  const sendJson = (message) => ws.send(encodeFrame(0x1, JSON.stringify(message)));
  const next = async () => JSON.parse((await ws.next()).data.toString());

  sendJson({ topic: 'phoenix', event: 'heartbeat', payload: {}, ref: '1' });
  assert.deepEqual(await next(), { join_ref: null, ref: '1', topic: 'phoenix', event: 'phx_reply', payload: { status: 'ok', response: {} } });

  const bindings = [
    { event: 'INSERT', schema: 'public', table: 'tours' },
    { event: '*', schema: 'public', table: 'artist_members', filter: 'user_id=eq.x' },
  ];
  sendJson({ topic: 'realtime:v1', event: 'phx_join', payload: { config: { postgres_changes: bindings }, access_token: publicKey }, ref: '2', join_ref: '2' });
  const joined = await next();
  assert.equal(joined.payload.status, 'ok');
  assert.deepEqual(joined.payload.response.postgres_changes.map(({ id, ...rest }) => rest), bindings);
  assert.ok(joined.payload.response.postgres_changes.every((b) => Number.isInteger(b.id)));
  const system = await next();
  assert.deepEqual([system.event, system.payload.status, system.payload.extension], ['system', 'ok', 'postgres_changes']);

  const refusals = [
    { config: { postgres_changes: [{ event: '*', schema: 'auth', table: 'users' }] } },
    { config: { postgres_changes: [{ event: '*', schema: 'public', table: 'no_such_table' }] } },
    { config: { postgres_changes: [{ event: '*', schema: 'public', table: 'tours', filter: 'id=like.x' }] } },
    { config: { private: true } },
    { config: {}, access_token: 'not-a-token' },
  ];
  let ref = 10;
  for (const payload of refusals) {
    sendJson({ topic: `realtime:r${ref}`, event: 'phx_join', payload, ref: String(ref), join_ref: String(ref) });
    const answer = await next();
    assert.equal(answer.payload.status, 'error', JSON.stringify(payload));
    assert.ok(answer.payload.response.reason, JSON.stringify(payload));
    ref += 1;
  }
  // A token update that does not verify ends the channel: an error notice, then phx_close.
  sendJson({ topic: 'realtime:v1', event: 'access_token', payload: { access_token: 'forged.token.value' }, ref: '30', join_ref: '2' });
  const notice = await next();
  assert.deepEqual([notice.event, notice.payload.status], ['system', 'error']);
  assert.equal((await next()).event, 'phx_close');
  // An expired token is refused at the join.
  const expired = signToken({ sub: '00000000-0000-4000-8000-000000000000', role: 'authenticated', aud: 'authenticated', exp: 1 });
  sendJson({ topic: 'realtime:v2', event: 'phx_join', payload: { config: {}, access_token: expired }, ref: '31', join_ref: '31' });
  const refusedJoin = await next();
  assert.equal(refusedJoin.payload.status, 'error');
  assert.match(refusedJoin.payload.response.reason, /expired/i);

  sendJson({ topic: 'realtime:v3', event: 'phx_join', payload: { config: {}, access_token: publicKey }, ref: '40', join_ref: '40' });
  assert.equal((await next()).payload.status, 'ok');
  sendJson({ topic: 'realtime:v3', event: 'phx_leave', payload: {}, ref: '99', join_ref: '40' });
  assert.equal((await next()).payload.status, 'ok');
  ws.socket.destroy();

  const refused = await rawSocket(socketUrl('2.0.0', 'not-a-key'));
  assert.equal(refused.status, 403);
  refused.socket.destroy();
});

test('malformed and oversized frames are refused and the server keeps serving', options, async () => {
  const hostile = [
    [encodeFrame(0x1, 'not json at all')],
    [encodeFrame(0x1, '[1,2,3]')],
    [encodeFrame(0x1, '{"topic":"phoenix"}')],
    [encodeFrame(0x1, Buffer.from([0xff, 0xfe, 0xfd]))],
    [encodeFrame(0x2, Buffer.from([3, 200, 200, 200, 200, 200, 1]))],
    [encodeFrame(0x2, Buffer.from([9, 0, 0, 0, 0, 0, 1]))],
    [encodeFrame(0x1, 'x'.repeat(2 * 1024 * 1024))],
    [encodeFrame(0x1, '["1"', { fin: false }), encodeFrame(0x1, 'continued wrongly')],
    [encodeFrame(0x1, 'unmasked', { mask: false })],
    [encodeFrame(0x1, 'short', { lengthOverride: 1 << 30 })],
    [Buffer.from('GET / HTTP/1.1\r\n\r\n')],
  ];
  for (const frames of hostile) {
    const ws = await rawSocket(socketUrl());
    for (const frame of frames) ws.send(frame);
    ws.send(encodeFrame(0x1, JSON.stringify([null, '1', 'phoenix', 'heartbeat', {}])));
    const answer = await ws.next(1000);
    // Either the connection was closed or it still answers heartbeats; never anything else.
    if (answer && answer.opcode !== 0x8) assert.equal(JSON.parse(answer.data.toString())[3], 'phx_reply');
    ws.socket.destroy();
  }
  // Many bad frames on one connection end it.
  const noisy = await rawSocket(socketUrl());
  for (let i = 0; i < 30; i += 1) noisy.send(encodeFrame(0x1, `garbage ${i}`));
  await waitFor(() => noisy.state.closed, 2000, 'the noisy connection to be dropped');

  const healthy = await rawSocket(socketUrl());
  healthy.send(encodeFrame(0x1, JSON.stringify([null, '7', 'phoenix', 'heartbeat', {}])));
  assert.deepEqual(JSON.parse((await healthy.next()).data.toString()), [null, '7', 'phoenix', 'phx_reply', { status: 'ok', response: {} }]);
  healthy.socket.destroy();
  assert.equal((await fetch(`${backendUrl}/auth/v1/health`)).status, 200);
});

test('a subscription comes back after the server restarts', options, async () => {
  const alice = await signedInUser('rt-restart');
  const { artistId } = await artistWithMember(alice);
  const seen = [];
  let subscriptions = 0;
  const channel = alice.client.channel(`restart-${uid('c')}`)
    .on('postgres_changes', { event: 'INSERT', schema: 'public', table: 'artist_members', filter: `artist_id=eq.${artistId}` }, (p) => seen.push(p));
  channel.subscribe((status) => { if (status === 'SUBSCRIBED') subscriptions += 1; });
  await waitFor(() => subscriptions === 1, 5000, 'the first subscription');

  await restartServer(withBroadcast);

  await waitFor(() => subscriptions >= 2, 20000, 'the channel to join again');
  const rowId = uid('member');
  await write('artist_members', (t) => t.insert({ id: rowId, artist_id: artistId, user_id: uid('someone'), role: 'viewer' }));
  await waitFor(() => seen.find((p) => p.new.id === rowId), 2000, 'the insert after the restart');
  await alice.client.removeChannel(channel);
});

test('a client that stops reading is dropped while the others keep receiving', options, async () => {
  const topic = `realtime:flood-${uid('f')}`;
  const join = (ref) => encodeFrame(0x1, JSON.stringify([ref, ref, topic, 'phx_join', { config: { broadcast: { self: false } }, access_token: publicKey }]));
  const [slow, reader, sender] = await Promise.all([rawSocket(socketUrl()), rawSocket(socketUrl()), rawSocket(socketUrl())]);
  for (const [ws, ref] of [[slow, '1'], [reader, '2'], [sender, '3']]) {
    ws.send(join(ref));
    assert.equal(JSON.parse((await ws.next()).data.toString())[4].status, 'ok');
  }
  slow.socket.pause();  // a client that never reads again

  // Sent in batches that a reading client keeps up with; the one that stopped reading falls behind.
  const count = 3000;
  const batch = 100;
  const body = 'x'.repeat(10000);
  let received = 0;
  const started = Date.now();
  for (let sent = 0; sent < count; sent += batch) {
    for (let i = sent; i < sent + batch; i += 1) {
      sender.send(encodeFrame(0x1, JSON.stringify([null, null, topic, 'broadcast', { type: 'broadcast', event: 'flood', payload: { i, body } }])));
    }
    while (received < sent + batch) {
      const frame = await reader.next(5000);
      assert.ok(frame && frame.opcode === 0x1, `the reader stalled after ${received} broadcasts`);
      if (JSON.parse(frame.data.toString())[3] === 'broadcast') received += 1;
    }
  }
  assert.ok(Date.now() - started < 30000);

  // The slow client's connection was closed before it got everything.
  slow.socket.resume();
  let slowFrames = 0;
  for (;;) {
    const frame = await slow.next(3000);
    if (!frame) break;
    if (frame.opcode === 0x1) slowFrames += 1;
  }
  assert.equal(slow.state.closed, true);
  assert.ok(slowFrames < count, `the slow client got ${slowFrames} of ${count}`);
  reader.socket.destroy();
  sender.socket.destroy();
});

// A second server instance on a free port, sharing the database; answers its address and a stop function.
async function secondInstance() {
  const port = await new Promise((resolve) => {
    const probe = net.createServer().listen(0, '127.0.0.1', () => { const { port: p } = probe.address(); probe.close(() => resolve(p)); });
  });
  const child = spawn(path.join(root, 'build/backend/tourvane-backend'), ['serve', '--settings', path.join(root, '.local/backend/settings.conf')], {
    env: { ...process.env, ...withBroadcast, TOURVANE_PORT: String(port), TOURVANE_MIGRATIONS_DIR: '' }, stdio: 'ignore',
  });
  const url = `http://127.0.0.1:${port}`;
  for (let waited = 0; ; waited += 100) {
    try { if ((await fetch(`${url}/auth/v1/health`)).ok) break; } catch { /* not up yet */ }
    if (waited > 10000) { child.kill(); throw new Error('the second instance did not start'); }
    await sleep(100);
  }
  return { url, stop: () => new Promise((resolve) => { child.once('exit', resolve); child.kill('SIGTERM'); }) };
}

test('several server instances each deliver to their own subscribers', options, async () => {
  const other = await secondInstance();
  try {
    const alice = await signedInUser('rt-instance-a');
    const { artistId } = await artistWithMember(alice);
    const { createClient } = (await import('node:module')).createRequire(path.join(root, 'web/node_modules/'))('@supabase/supabase-js');
    const viaOther = createClient(other.url, publicKey, { auth: { persistSession: false, autoRefreshToken: false } });
    clients.push(viaOther);
    await viaOther.auth.signInWithPassword({ email: alice.email, password: alice.password });

    const here = [];
    const there = [];
    const topic = `instances-${uid('i')}`;
    const binding = { event: 'INSERT', schema: 'public', table: 'artist_members', filter: `artist_id=eq.${artistId}` };
    const a = alice.client.channel(topic).on('postgres_changes', binding, (p) => here.push(p)).on('broadcast', { event: 'hi' }, (p) => here.push(p));
    const b = viaOther.channel(topic).on('postgres_changes', binding, (p) => there.push(p)).on('broadcast', { event: 'hi' }, (p) => there.push(p));
    await Promise.all([subscribed(a), subscribed(b)]);

    const rowId = uid('member');
    await write('artist_members', (t) => t.insert({ id: rowId, artist_id: artistId, user_id: uid('someone'), role: 'viewer' }));
    await waitFor(() => here.find((p) => p.new?.id === rowId), 1000, 'the change on the first instance');
    await waitFor(() => there.find((p) => p.new?.id === rowId), 1000, 'the change on the second instance');
    assert.equal(here.filter((p) => p.new?.id === rowId).length, 1, 'delivered once, not once per instance');

    await a.send({ type: 'broadcast', event: 'hi', payload: { from: 'first' } });
    await waitFor(() => there.find((p) => p.event === 'hi'), 2000, 'the broadcast relayed to the other instance');
    await alice.client.removeAllChannels();
    await viaOther.removeAllChannels();
  } finally {
    await other.stop();
  }
  // Anonymous clients are still served after the other instance went away.
  assert.equal((await anonClient().functions.invoke('checkUserAdminStatus')).error, null);
});
