// No client can starve the others of what the server keeps. For every kind of
// kept resource (connection places, realtime sockets, request bodies, answers
// waiting for slow readers, realtime channels and the table cache), greedy
// clients from several addresses (127.0.0.10 and up; all of 127.0.0.0/8 is
// loopback) take as much as the server lets them, while a canary from
// 127.0.0.1 signs in, reads and writes a row, uploads a file and subscribes
// to realtime: every canary step is answered, and the server's memory and
// descriptors stay under set bounds. One server with small bounds serves the
// whole file; each kind's greedy clients are let go before the next kind.
import { test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import { randomUUID } from 'node:crypto';

import { publicKey, signedInUser } from './support/backend.mjs';
import { serverBinary, startExtraServer } from './support/extraServer.mjs';
import { encodeFrame, rawSocket } from '../fakes/websocket-client.mjs';
import { sleep, socketUrl, tricklingBody } from './support/hostileClients.mjs';

const MiB = 1024 * 1024;
const PLACES = 200; // connections in all
const SHARE = 30; // of one address
const GREEDY = ['127.0.0.10', '127.0.0.11', '127.0.0.12', '127.0.0.13'];
const BODY_MEMORY = 16 * MiB;
const ANSWER_MEMORY = 16 * MiB;
// The bounds the server stays under whatever the greedy clients do.
const MAX_DESCRIPTORS = PLACES + 100;
// Resident memory is measured on the plain build only: a sanitizer's shadow memory would distort it.
const sanitized = Boolean(process.env.TOURVANE_SANITIZED);
const MAX_RESIDENT_BYTES = 300 * MiB;

let server;
let owner;
let objectLink; // a keyless signed link to a 6 MiB stored file
const greedy = []; // sockets and clients of the kind under attack, let go after it
const peak = { resident: 0, descriptors: 0 };

before(async () => {
  owner = await signedInUser('starvation');
  server = await startExtraServer({
    TOURVANE_MAX_CONNECTIONS: String(PLACES),
    TOURVANE_CONNECTIONS_PER_CLIENT: String(SHARE),
    TOURVANE_BODY_MEMORY_BYTES: String(BODY_MEMORY),
    TOURVANE_ANSWER_MEMORY_BYTES: String(ANSWER_MEMORY),
    TOURVANE_RESOURCE_LOG_SECONDS: '1',
    TOURVANE_THREADS: '4',
    TOURVANE_DB_POOL_SIZE: '4',
  });
  const name = `receipts/${randomUUID()}.bin`;
  const stored = await call('POST', `/storage/v1/object/uploads/${name}`, { body: Buffer.alloc(6 * MiB, 0x61), type: 'application/octet-stream' });
  assert.equal(stored.status, 200, 'the file is stored');
  const signed = await call('POST', `/storage/v1/object/sign/uploads/${name}`, { body: JSON.stringify({ expiresIn: 600 }) });
  objectLink = `${server.url}/storage/v1${(await signed.json()).signedURL}`;
});

// Each kind's greedy clients are let go after its test, whatever its outcome.
afterEach(() => letGo());
after(async () => {
  await server?.stop();
});

function letGo() {
  for (const thing of greedy.splice(0)) (thing.destroy ?? thing.stop).call(thing);
}

// A request of the canary's, as the owner; answered within `ms` or it fails the test.
function call(method, path, { body, type = 'application/json', token = owner.session.access_token, ms = 8000, headers = {} } = {}) {
  return fetch(`${server.url}${path}`, {
    method,
    headers: { apikey: publicKey, authorization: `Bearer ${token}`, 'content-type': type, ...headers },
    body,
    signal: AbortSignal.timeout(ms),
  });
}

// The server's resident memory and open descriptors now, kept as peaks.
function measure() {
  const status = fs.readFileSync(`/proc/${server.pid}/status`, 'utf8');
  const resident = Number(/VmRSS:\s+(\d+) kB/.exec(status)[1]) * 1024;
  const descriptors = fs.readdirSync(`/proc/${server.pid}/fd`).length;
  peak.resident = Math.max(peak.resident, resident);
  peak.descriptors = Math.max(peak.descriptors, descriptors);
}

// Joins `topic` on an open realtime socket; answers the reply's status.
async function join(raw, topic, bindings = []) {
  const ref = randomUUID();
  raw.send(encodeFrame(0x1, JSON.stringify([ref, ref, topic, 'phx_join', { config: { postgres_changes: bindings } }])));
  for (;;) {
    const frame = await raw.next(8000);
    if (!frame) return 'no answer';
    const [, replyRef, , event, payload] = JSON.parse(frame.data.toString('utf8'));
    if (event === 'phx_reply' && replyRef === ref) return payload.status;
  }
}

// Every step of an ordinary visitor, each answered as it would be on an idle server.
async function canary(kind) {
  for (let round = 0; round < 2; round += 1) {
    measure();
    const signIn = await call('POST', '/auth/v1/token?grant_type=password', { body: JSON.stringify({ email: owner.email, password: owner.password }), token: publicKey });
    assert.equal(signIn.status, 200, `${kind}: sign-in`);
    const id = randomUUID();
    const write = await call('POST', '/rest/v1/artists', { body: JSON.stringify({ id, name: `Canary ${id}`, owner_email: owner.email }), headers: { prefer: 'return=minimal' } });
    assert.equal(write.status, 201, `${kind}: a row written`);
    const read = await call('GET', `/rest/v1/artists?id=eq.${id}&select=id`);
    assert.deepEqual([read.status, await read.json()], [200, [{ id }]], `${kind}: the row read`);
    const upload = await call('POST', `/storage/v1/object/uploads/receipts/${randomUUID()}.bin`, { body: Buffer.alloc(256 * 1024, 0x62), type: 'application/octet-stream' });
    assert.equal(upload.status, 200, `${kind}: a file uploaded`);
    const raw = await rawSocket(`${socketUrl(server.url, publicKey)}`);
    assert.equal(raw.status, 101, `${kind}: a realtime socket opened`);
    assert.equal(await join(raw, `realtime:canary-${round}`, [{ event: '*', schema: 'public', table: 'artists' }]), 'ok', `${kind}: subscribed`);
    raw.socket.destroy();
    measure();
  }
  assert.ok(peak.descriptors <= MAX_DESCRIPTORS, `${kind}: ${peak.descriptors} descriptors open at most`);
  if (!sanitized) assert.ok(peak.resident <= MAX_RESIDENT_BYTES, `${kind}: ${peak.resident} bytes resident at most`);
}

// Opens a plain connection from `localAddress`; answers once it is open or refused.
function connection(localAddress) {
  const target = new URL(server.url);
  return new Promise((resolve) => {
    const socket = net.connect({ host: target.hostname, port: Number(target.port), localAddress });
    greedy.push(socket);
    socket.on('connect', () => resolve(socket));
    socket.on('error', () => resolve(socket));
  });
}

// The ledger's newest figures line in the server's log, for one kind: {used, peak, refused, evicted}.
function figures(kind) {
  const lines = server.output().split('\n').filter((l) => l.includes('resources held:'));
  const match = new RegExp(`${kind} (\\d+)/\\d+ \\(peak (\\d+), \\d+ addresses, largest \\d+, refused (\\d+), evicted (\\d+)\\)`).exec(lines.at(-1) ?? '');
  return match && { used: Number(match[1]), peak: Number(match[2]), refused: Number(match[3]), evicted: Number(match[4]) };
}

test('connection places: greedy addresses holding idle connections keep nobody out', { timeout: 60000 }, async () => {
  // Each address asks for more than its share; all together for more than every place.
  await Promise.all(GREEDY.flatMap((address) => Array.from({ length: SHARE + 20 }, () => connection(address))));
  await sleep(500);
  await canary('connections');
});

test('realtime sockets: they count in the connection places and shares, and leave room for requests', { timeout: 60000 }, async () => {
  const opened = new Map(GREEDY.map((a) => [a, 0]));
  await Promise.all(GREEDY.flatMap((address) => Array.from({ length: SHARE + 10 }, async () => {
    const socket = await connection(address);
    const key = randomUUID().replace(/-/g, '').slice(0, 22) + '==';
    const answered = await new Promise((resolve) => {
      let head = '';
      socket.on('data', (chunk) => { head += chunk.toString('latin1'); if (head.includes('\r\n\r\n')) resolve(Number(head.split(' ')[1])); });
      socket.on('close', () => resolve(0));
      const target = new URL(socketUrl(server.url, publicKey));
      socket.write(`GET ${target.pathname}${target.search} HTTP/1.1\r\nHost: ${target.host}\r\nUpgrade: websocket\r\n` +
        `Connection: Upgrade\r\nSec-WebSocket-Key: ${key}\r\nSec-WebSocket-Version: 13\r\n\r\n`);
    });
    if (answered === 101) opened.set(address, opened.get(address) + 1);
  })));
  for (const [address, count] of opened)
    assert.ok(count <= SHARE, `${address} holds ${count} realtime sockets, at most its share of ${SHARE}`);
  await canary('realtime sockets');
});

test('request bodies: stalled bodies from many addresses do not hold the budget against others', { timeout: 60000 }, async () => {
  // Each address in turn sends a body of its whole share but for the last KiB, then stalls: together all of the budget.
  for (const address of GREEDY) {
    greedy.push(tricklingBody(server.url, { path: '/share/budget/x', declared: BODY_MEMORY / 4, firstBytes: BODY_MEMORY / 4 - 1024, everyMs: 60000, localAddress: address }));
    await sleep(300);
  }
  await sleep(3000); // the bodies are in, and stalled for more than a second
  await canary('request bodies');
});

test('answers: downloads nobody reads hold one window each, not the file', { timeout: 60000 }, async () => {
  for (const address of GREEDY) {
    for (let i = 0; i < SHARE - 5; i += 1) {
      const socket = await connection(address);
      const target = new URL(objectLink);
      socket.write(`GET ${target.pathname}${target.search} HTTP/1.1\r\nHost: ${target.host}\r\n\r\n`);
      socket.pause(); // never read
    }
  }
  await sleep(2000);
  await canary('answers');
});

test('realtime channels and the table cache: made-up table names are refused and not kept', { timeout: 60000 }, async () => {
  const raw = await rawSocket(socketUrl(server.url, publicKey));
  greedy.push(raw.socket);
  // Made-up table names, one binding each: none is a table, so none is kept.
  for (let i = 0; i < 40; i += 1)
    assert.equal(await join(raw, `realtime:made-up-${i}`, [{ event: '*', schema: 'public', table: `no_such_table_${randomUUID().slice(0, 8)}` }]), 'error');
  await sleep(1500);
  const tables = figures('realtime tables');
  assert.ok(tables, 'the table cache is counted in the ledger');
  assert.ok(tables.peak <= 2, `only real tables are cached (peak ${tables.peak})`);
  await canary('realtime channels');
});
