// One client that opens thousands of connections and sends nothing on them
// holds up nobody else: the server keeps at most its per-client share of them
// open, closes the rest at once, and closes the kept ones when their header
// does not arrive in time. Every client of this file is on loopback: the
// greedy one binds its sockets to 127.0.0.2 (all of 127.0.0.0/8 is
// loopback), everyone else comes from 127.0.0.1. Behind a trusted proxy the
// client is the one its X-Forwarded-For names.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import net from 'node:net';

import { publicKey } from './support/backend.mjs';
import { startExtraServer } from './support/extraServer.mjs';

const GREEDY = 4200; // more than the server's 4,096 connections in all
const PER_CLIENT = 256; // the default share of one client

const servers = [];
after(() => Promise.all(servers.map((s) => s.stop())));

async function waitUntil(condition, what) {
  while (!condition()) await new Promise((resolve) => setTimeout(resolve, 50));
  assert.ok(condition(), what);
}

// Opens `count` connections from `localAddress` that never send a byte;
// answers their tallies: connected so far, closed by the server so far.
async function idleConnections(url, count, localAddress) {
  const target = new URL(url);
  const tally = { connected: 0, closed: 0, sockets: [] };
  await Promise.all(Array.from({ length: count }, () => new Promise((resolve) => {
    const socket = net.connect({ host: target.hostname, port: Number(target.port), localAddress });
    tally.sockets.push(socket);
    socket.on('connect', () => { tally.connected += 1; resolve(); });
    socket.on('error', resolve);
    socket.on('close', () => { tally.closed += 1; resolve(); });
  })));
  return tally;
}

// One request on a connection of its own; answers the status line's code.
function request(url, { path = '/auth/v1/health', headers = {}, localAddress } = {}) {
  const target = new URL(url);
  return new Promise((resolve, reject) => {
    const socket = net.connect({ host: target.hostname, port: Number(target.port), localAddress });
    let text = '';
    socket.on('connect', () => socket.write(`GET ${path} HTTP/1.1\r\nHost: ${target.host}\r\n` +
      Object.entries(headers).map(([k, v]) => `${k}: ${v}\r\n`).join('') + 'Connection: keep-alive\r\n\r\n'));
    socket.on('data', (chunk) => {
      text += chunk.toString('latin1');
      if (text.includes('\r\n\r\n')) resolve({ status: Number(text.split(' ')[1]), socket });
    });
    socket.on('error', reject);
    socket.on('close', () => resolve({ status: 0, socket }));
  });
}

test('one client holding thousands of idle connections holds up nobody else, and the server lets its idle ones go', { timeout: 90000 }, async () => {
  const server = await startExtraServer({ TOURVANE_HEADER_READ_SECONDS: '3' });
  servers.push(server);
  const greedy = await idleConnections(server.url, GREEDY, '127.0.0.2');

  // Everyone else is served while the greedy client holds all it was let keep.
  for (const path of ['/auth/v1/health', '/rest/v1/venues?select=id&limit=1']) {
    const { status, socket } = await request(server.url, { path, headers: { apikey: publicKey } });
    assert.equal(status, 200, `${path} is answered beside the greedy client`);
    socket.destroy();
  }
  // The connections past its share were closed at once ...
  await waitUntil(() => greedy.closed >= GREEDY - PER_CLIENT, 'the connections past the share are closed');
  // ... and the rest once their header did not arrive in time.
  await waitUntil(() => greedy.closed === GREEDY, 'the idle connections are closed when no header arrives');
  for (const socket of greedy.sockets) socket.destroy();
});

test('behind a trusted proxy each forwarded client has its own share of the proxy\'s connections', { timeout: 60000 }, async () => {
  const server = await startExtraServer({ TOURVANE_TRUSTED_PROXIES: '127.0.0.1', TOURVANE_CONNECTIONS_PER_CLIENT: '3' });
  servers.push(server);
  const cases = [
    // [client named by the proxy, connections it asks for, statuses expected]
    ['203.0.113.7', 5, [200, 200, 200, 429, 429]],
    ['203.0.113.8', 2, [200, 200]],
  ];
  const open = [];
  for (const [client, count, expected] of cases) {
    const statuses = [];
    for (let i = 0; i < count; i += 1) {
      const { status, socket } = await request(server.url, { headers: { 'X-Forwarded-For': client } });
      statuses.push(status);
      open.push(socket); // kept open: the connection still counts
    }
    assert.deepEqual(statuses, expected, client);
  }
  for (const socket of open) socket.destroy();
});
