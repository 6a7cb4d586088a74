// No client can starve the others of what the server keeps. For every kind of
// kept resource (connection places, realtime sockets, request bodies, answers
// waiting for slow readers, realtime channels and the table cache, password
// checks and mails sent), greedy
// clients from several addresses (127.0.0.10 and up; all of 127.0.0.0/8 is
// loopback) take as much as the server lets them, while a canary from
// 127.0.0.1 signs in, reads and writes a row, uploads a file and subscribes
// to realtime: every canary step is answered, and the server's memory and
// descriptors stay under set bounds. One server with small bounds serves the
// whole file, under a bound of its address space (a leak ends in a refused
// allocation, which the canary sees as a server gone); each kind's greedy
// clients are let go before the next kind.
import { test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import { randomUUID } from 'node:crypto';

import { publicKey, serviceClient, serviceKey, signedInUser, uniqueEmail } from './support/backend.mjs';
import { serverBinary, startExtraServer } from './support/extraServer.mjs';
import { encodeFrame, rawSocket } from '../fakes/websocket-client.mjs';
import { requestFrom, sleep, socketUrl, tricklingBody } from './support/hostileClients.mjs';

const MiB = 1024 * 1024;
const PLACES = 200; // connections in all
const SHARE = 30; // of one address
const GREEDY = ['127.0.0.10', '127.0.0.11', '127.0.0.12', '127.0.0.13'];
const BODY_MEMORY = 16 * MiB;
const ANSWER_MEMORY = 16 * MiB;
const CHANNEL_UNITS = 320; // realtime channels and bindings in all (the last sixteenth for small holders)
const CHANNEL_SHARE = 100; // of one address
const PASSWORD_CHECKS = 8; // hashing or waiting, in all (two hashing at a time)
const PASSWORD_SHARE = 1; // of one address
const MAILS = 10; // per hour, in all
const MAIL_SHARE = 2; // of one address
// The address space the plain build may take: well above what it uses under every kind of attack here (its
// threads' stacks and allocator arenas are reserved, not used), far below what a leak of bodies or answers takes.
const ADDRESS_SPACE = 6 * 1024 * MiB;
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
    TOURVANE_REALTIME_CHANNEL_UNITS: String(CHANNEL_UNITS),
    TOURVANE_REALTIME_CHANNEL_UNITS_PER_CLIENT: String(CHANNEL_SHARE),
    TOURVANE_PASSWORD_HASH_CONCURRENCY: '2',
    TOURVANE_PASSWORD_HASH_QUEUE: String(PASSWORD_CHECKS - 2),
    TOURVANE_PASSWORD_CHECKS_PER_CLIENT: String(PASSWORD_SHARE),
    TOURVANE_SERVER_MAIL_HOURLY_LIMIT: String(MAILS),
    TOURVANE_MAIL_CLIENT_HOURLY_LIMIT: String(MAIL_SHARE),
  }, { addressSpaceBytes: sanitized ? undefined : ADDRESS_SPACE }); // a sanitizer reserves terabytes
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
    assert.ok(server.alive(), `${kind}: the server still runs within its address space`);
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
  assert.ok(server.alive(), `${kind}: the server still runs within its address space`);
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

test('realtime channels: greedy addresses together meet the global bound, and a small subscriber still joins', { timeout: 60000 }, async () => {
  // Each address joins channels of ten bindings (11 units each) on one socket until it is refused: its share
  // would let four addresses hold more than every unit.
  const bindings = Array.from({ length: 10 }, () => ({ event: '*', schema: 'public', table: 'artists' }));
  for (const address of GREEDY) {
    const raw = await rawSocket(socketUrl(server.url, publicKey), { localAddress: address });
    greedy.push(raw.socket);
    for (let i = 0; i < CHANNEL_SHARE; i += 1)
      if (await join(raw, `realtime:greedy-${address}-${i}`, bindings) !== 'ok') break;
  }
  await sleep(1500);
  const channels = figures('realtime channels');
  assert.ok(channels.peak <= CHANNEL_UNITS, `at most every unit is held (peak ${channels.peak})`);
  assert.ok(channels.refused >= GREEDY.length, `every greedy address was refused (${channels.refused})`);
  await canary('realtime channels in all');
});

test('password checks: greedy addresses guessing at once hold only their share of the hash queue', { timeout: 60000 }, async () => {
  let going = true;
  const answers = new Map();
  // Several guessers an address, each guessing again as soon as it is answered (a little later after a refusal).
  const guesser = async (address) => {
    for (let i = 0; going && i < 400; i += 1) {
      const { status } = await requestFrom(server.url, {
        method: 'POST', path: '/auth/v1/token?grant_type=password', localAddress: address,
        headers: { apikey: publicKey, 'content-type': 'application/json' },
        body: JSON.stringify({ email: `guess-${randomUUID()}@example.test`, password: `wrong-${i}` }),
      });
      answers.set(status, (answers.get(status) ?? 0) + 1);
      if (status === 429) await sleep(20);
    }
  };
  const guessing = GREEDY.flatMap((address) => Array.from({ length: 4 * PASSWORD_SHARE }, () => guesser(address)));
  await sleep(500);
  try {
    await canary('password checks');
  } finally {
    going = false;
    await Promise.all(guessing);
  }
  assert.ok(answers.get(400) > 0, 'guesses were checked and refused as wrong');
  assert.ok(answers.get(429) > 0, 'guesses past an address\'s share were turned away');
  assert.ok(figures('password checks').refused > 0, 'the ledger counts the refusals');
});

test('mail sends: addresses past their share or the bound are answered as if mailed, and nothing more is sent', { timeout: 60000 }, async () => {
  const service = serviceClient();
  const addresses = [...GREEDY, '127.0.0.14', '127.0.0.15'];
  const accounts = new Map(addresses.map((address) => [address, Array.from({ length: MAIL_SHARE + 1 }, () => uniqueEmail('mail-bound').toLowerCase())]));
  for (const email of [...accounts.values()].flat()) {
    const { error } = await service.auth.admin.createUser({ email, email_confirm: true });
    assert.equal(error, null, `account ${email}`);
  }
  // Each address asks a recovery mail for each of its accounts, one after the other.
  for (const [address, emails] of accounts) {
    for (const email of emails) {
      const answer = await requestFrom(server.url, {
        method: 'POST', path: '/auth/v1/recover', localAddress: address,
        headers: { apikey: publicKey, 'content-type': 'application/json' }, body: JSON.stringify({ email }),
      });
      assert.deepEqual(answer, { status: 200, text: '{}' }, `${address} asks for ${email}: answered as mailed`);
    }
  }
  const { data, error } = await service.from('mail_outbox').select('recipient').in('recipient', [...accounts.values()].flat());
  assert.equal(error, null);
  const mailed = new Set(data.map((row) => row.recipient));
  for (const [address, emails] of accounts) {
    const count = emails.filter((email) => mailed.has(email)).length;
    assert.ok(count <= MAIL_SHARE, `${address} caused ${count} mails, at most its share of ${MAIL_SHARE}`);
  }
  assert.equal(data.length, MAILS, 'the server sends its bound of mails and no more');
  await sleep(1500); // the figures are logged every second
  assert.ok(figures('mail sends per hour').refused >= addresses.length * (MAIL_SHARE + 1) - MAILS);
  await canary('mail sends');
});

test('the ledger\'s figures are read by the service key only, kind by kind', async () => {
  const read = (key, token = key) => fetch(`${server.url}/auth/v1/admin/resources`, { headers: { apikey: key, authorization: `Bearer ${token}` } });
  const refused = [await read(publicKey), await read(publicKey, owner.session.access_token)];
  assert.deepEqual(refused.map((r) => r.status), [403, 403], 'neither the public key nor a user reads them');
  const answer = await read(serviceKey);
  assert.equal(answer.status, 200);
  const kinds = new Map((await answer.json()).kinds.map((kind) => [kind.name, kind]));
  for (const name of ['connections', 'realtime sockets', 'body memory', 'body disk', 'answer memory', 'realtime channels', 'realtime tables', 'password checks', 'mail sends per hour'])
    assert.ok(kinds.has(name), `${name} is read`);
  const mails = kinds.get('mail sends per hour');
  assert.deepEqual([mails.bound, mails.per_client, mails.window_seconds, mails.used], [MAILS, MAIL_SHARE, 3600, MAILS], 'the mails sent in the hour, against their bounds');
  assert.ok(mails.refused > 0, 'and the mails refused');
  assert.equal(kinds.get('realtime channels').bound, CHANNEL_UNITS);
});
