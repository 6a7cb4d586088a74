// Request bodies that arrive slowly, or not at all, hold up nobody else: a
// body holds of the body budget only the bytes that arrived, one client
// address holds at most its share of it, a body that comes too slowly or
// takes too long is dropped, and when the connection places run short the
// idlest and slowest connections make room for new ones. Each case has a
// server of its own. The misbehaving clients bind to other loopback
// addresses (all of 127.0.0.0/8 is loopback) than the well-behaved one.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import net from 'node:net';
import { randomUUID } from 'node:crypto';

import { publicKey, signedInUser, uniqueEmail } from './support/backend.mjs';
import { startExtraServer } from './support/extraServer.mjs';
import { rawRequest, sleep, tricklingBody } from './support/hostileClients.mjs';

const MiB = 1024 * 1024;
const servers = [];
const clients = [];
after(async () => {
  for (const client of clients) client.stop();
  await Promise.all(servers.map((s) => s.stop()));
});

async function server(environment = {}) {
  const started = await startExtraServer(environment);
  servers.push(started);
  return started;
}
function trickle(url, options) {
  const client = tricklingBody(url, options);
  clients.push(client);
  return client;
}

// A sign-in with a wrong password (of an address of its own, so no failure budget runs out): a
// request with a body every visitor sends.
const signIn = (url) => fetch(`${url}/auth/v1/token?grant_type=password`, {
  method: 'POST',
  headers: { apikey: publicKey, 'content-type': 'application/json' },
  body: JSON.stringify({ email: uniqueEmail('nobody'), password: 'not-the-password' }),
});

test('bodies that only declare their length hold none of the budget: sign-in and uploads go on beside them', { timeout: 60000 }, async () => {
  const owner = await signedInUser('slow-bodies');
  const { url } = await server();
  // Sixteen bodies of the largest length on one keyless route, and 95 uploads of the largest length
  // with the public key (more than the disk budget together), each sending one byte every 10 s.
  for (let i = 0; i < 16; i += 1)
    trickle(url, { path: '/share/budget/x', declared: 16 * MiB, firstBytes: 1, everyMs: 10000, localAddress: '127.0.0.2' });
  for (let i = 0; i < 95; i += 1) {
    trickle(url, { path: `/storage/v1/object/uploads/receipts/${randomUUID()}.bin`, headers: { apikey: publicKey },
      declared: 51 * MiB, firstBytes: 1, everyMs: 10000, localAddress: '127.0.0.3' });
  }
  await sleep(1500);
  for (let i = 0; i < 3; i += 1) {
    const answer = await signIn(url);
    assert.notEqual(answer.status, 503, 'a sign-in is not refused for want of body memory');
    assert.equal(answer.status, 400, 'the wrong password is answered as such');
  }
  const upload = await fetch(`${url}/storage/v1/object/uploads/receipts/${randomUUID()}.bin`, {
    method: 'POST',
    headers: { apikey: publicKey, authorization: `Bearer ${owner.session.access_token}`, 'content-type': 'application/octet-stream' },
    body: Buffer.alloc(20 * MiB, 0x61),
  });
  assert.equal(upload.status, 200, 'an upload of 20 MiB is stored');
});

test('one client address holds at most its share of the body budget', { timeout: 60000 }, async () => {
  const { url } = await server({ TOURVANE_BODY_MEMORY_BYTES: String(16 * MiB) });
  // Four bodies of 4 MiB from one address, each sent but for its last bytes and then held.
  const greedy = Array.from({ length: 4 }, () => trickle(url, {
    path: '/share/budget/x', declared: 4 * MiB, firstBytes: 4 * MiB - 1024, everyMs: 60000, localAddress: '127.0.0.2',
  }));
  await sleep(2000);
  const refused = await Promise.race([Promise.any(greedy.map((g) => g.closed)), sleep(5000).then(() => null)]);
  assert.equal(refused?.status, 503, 'a body past the address\'s share is refused with 503');
  // Another address still gets its body read and answered.
  const answer = await signIn(url);
  assert.equal(answer.status, 400);
  const megabyte = await fetch(`${url}/share/budget/x`, { method: 'POST', body: Buffer.alloc(MiB, 0x20) });
  assert.notEqual(megabyte.status, 503, 'a body of another address fits in the budget');
});

test('a body that comes too slowly, or takes too long in all, is dropped', { timeout: 60000 }, async () => {
  const { url } = await server({ TOURVANE_BODY_IDLE_SECONDS: '2', TOURVANE_BODY_READ_SECONDS: '4' });
  // [what, how it sends, the latest it may be dropped]
  const cases = [
    // Never pausing for the idle allowance, but far below the least rate (1 KiB/s past the first 2 s).
    ['one byte every half second', { declared: 60000, pieceBytes: 1, everyMs: 500 }, 6000],
    // Fast enough, but the whole body would take 20 s.
    ['10 KB/s of a 200 KB body', { declared: 200000, pieceBytes: 2000, everyMs: 200 }, 8000],
  ];
  for (const [what, sending, latest] of cases) {
    const client = trickle(url, { path: '/share/budget/x', localAddress: '127.0.0.2', ...sending });
    const outcome = await Promise.race([client.closed, sleep(12000).then(() => null)]);
    assert.ok(outcome, `${what}: the connection is dropped`);
    assert.ok(outcome.afterMs < latest, `${what}: dropped after ${outcome.afterMs} ms`);
    assert.equal(outcome.status, 0, `${what}: dropped, not answered`);
  }
  await sleep(500); // the log line follows the drop
  assert.match(servers.at(-1).output(), /a request body came too slowly/);
  assert.match(servers.at(-1).output(), /a request body took too long/);
});

test('slow bodies from many addresses holding every connection place do not keep others out', { timeout: 120000 }, async () => {
  const { url } = await server();
  // 17 addresses × 250 connections: more than the server's 4,096 places, each a 60 KB body at one byte per 10 s.
  const opened = [];
  for (let a = 0; a < 17; a += 1) {
    for (let i = 0; i < 250; i += 1) {
      const client = trickle(url, { path: '/share/budget/x', declared: 60000, firstBytes: 1, everyMs: 10000, localAddress: `127.0.0.${10 + a}` });
      opened.push(new Promise((resolve) => { client.socket.once('connect', resolve); client.socket.once('close', resolve); }));
    }
  }
  await Promise.all(opened);
  await sleep(1000);
  const started = Date.now();
  const statuses = [];
  for (let i = 0; i < 104 && Date.now() - started < 30000; i += 1)
    statuses.push(await rawRequest(url, `GET /auth/v1/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n`, { timeoutMs: 10000 }));
  assert.equal(statuses.filter((s) => s === 200).length, 104, `answered: ${statuses.join(' ')}`);
  assert.match(servers.at(-1).output(), /connection places short: a slow sending connection dropped/);
});

test('a body sent fast and then trickled is dropped by its progress, not kept by its average so far', { timeout: 60000 }, async () => {
  const { url } = await server({ TOURVANE_BODY_IDLE_SECONDS: '2' });
  // 150 KB at once, then one byte every half second: its average stays above the least rate for minutes.
  const client = trickle(url, { path: '/share/budget/x', localAddress: '127.0.0.2', declared: 200000, firstBytes: 150000, pieceBytes: 1, everyMs: 500 });
  const outcome = await Promise.race([client.closed, sleep(15000).then(() => null)]);
  assert.ok(outcome, 'the trickled body is dropped');
  assert.equal(outcome.status, 0, 'dropped, not answered');
  await sleep(500);
  assert.match(servers.at(-1).output(), /a request body came too slowly/);
});

test('when connection places run short, an upload moving at a healthy rate is never the one dropped', { timeout: 90000 }, async () => {
  const owner = await signedInUser('healthy-upload');
  const { url } = await server({ TOURVANE_MAX_CONNECTIONS: '48' });
  const target = new URL(url);
  // 6 MiB at about 1 MiB/s: 64 KiB every 60 ms.
  const total = 6 * MiB;
  const upload = net.connect({ host: target.hostname, port: Number(target.port) });
  let answer = '';
  const answered = new Promise((resolve) => {
    upload.on('data', (chunk) => { answer += chunk.toString('latin1'); if (answer.includes('\r\n\r\n')) resolve(Number(answer.split(' ')[1])); });
    upload.on('close', () => resolve(Number(answer.split(' ')[1] ?? 0) || 0));
    upload.on('error', () => {});
  });
  upload.write(`POST /storage/v1/object/uploads/receipts/${randomUUID()}.bin HTTP/1.1\r\nHost: ${target.host}\r\napikey: ${publicKey}\r\n` +
    `Authorization: Bearer ${owner.session.access_token}\r\nContent-Type: application/octet-stream\r\nContent-Length: ${total}\r\n\r\n`);
  let sent = 0;
  const pump = setInterval(() => {
    if (sent >= total) return clearInterval(pump);
    upload.write(Buffer.alloc(Math.min(64 * 1024, total - sent), 0x61));
    sent += 64 * 1024;
  }, 60);
  // Meanwhile 17 addresses keep opening connections that send half a head and wait: far more than the places.
  const flood = [];
  const opener = setInterval(() => {
    for (let a = 0; a < 17; a += 1) {
      const socket = net.connect({ host: target.hostname, port: Number(target.port), localAddress: `127.0.0.${40 + a}` });
      socket.on('connect', () => socket.write(`POST /share/budget/x HTTP/1.1\r\nHost: ${target.host}\r\n`));
      socket.on('error', () => {});
      flood.push(socket);
    }
  }, 100);
  const status = await answered;
  clearInterval(opener);
  clearInterval(pump);
  for (const socket of flood) socket.destroy();
  upload.destroy();
  assert.equal(status, 200, 'the upload is stored whole');
  assert.match(servers.at(-1).output(), /connection places short/);
});
