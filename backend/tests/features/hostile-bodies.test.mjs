// Hostile bodies against every route family: JSON nested far deeper than any
// record, oversized, invalid UTF-8, NUL bytes and values of the wrong type.
// Each is answered (never a dropped connection or a crashed server), deep
// JSON with a plain 400, and the server answers its health address after
// every one. Hostile heads too (field values and names of every size around
// the HTTP library's limits, many fields, long targets), clients that read
// or write slowly on HTTP and realtime, and clients that vanish mid-way.
// The run is seeded (TOURVANE_FUZZ_SEED replays one) and bounded in count.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import net from 'node:net';

import { backendUrl, publicKey, signedInUser } from './support/backend.mjs';
import { encodeFrame, rawSocket } from '../fakes/websocket-client.mjs';
import { flood, headWith, rawRequest, sleep, socketUrl as realtimeUrl, tricklingBody } from './support/hostileClients.mjs';

const SEED = Number(process.env.TOURVANE_FUZZ_SEED ?? 4711);
const ROUNDS = 3; // per route: each round sends one body of every kind

// mulberry32: small, seedable, the same sequence on every platform.
function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const deepArray = (depth) => '['.repeat(depth) + ']'.repeat(depth);
const deepObject = (depth) => '{"a":'.repeat(depth) + '1' + '}'.repeat(depth);
const unclosed = (depth) => '['.repeat(depth);

// The kinds of hostile body; each takes the generator and answers bytes.
const kinds = {
  deepArray: (rnd) => deepArray(100000 + Math.floor(rnd() * 1000)),
  deepObject: (rnd) => deepObject(20000 + Math.floor(rnd() * 1000)),
  deepUnclosed: (rnd) => unclosed(100000 + Math.floor(rnd() * 1000)),
  deepInString: (rnd) => JSON.stringify({ text: '['.repeat(50000 + Math.floor(rnd() * 100)) }),
  huge: () => Buffer.alloc(17 * 1024 * 1024, 0x20), // past the general body limit
  wideArray: (rnd) => JSON.stringify(Array.from({ length: 200000 }, () => Math.floor(rnd() * 1e9))),
  invalidUtf8: (rnd) => Buffer.concat([Buffer.from('{"name":"'), Buffer.from([0xc3, 0x28, 0xff, 0xfe, Math.floor(rnd() * 256)]), Buffer.from('"}')]),
  nulBytes: (rnd) => Buffer.concat([Buffer.from('{"name":"a'), Buffer.alloc(1 + Math.floor(rnd() * 8)), Buffer.from('b"}')]),
  wrongType: (rnd) => JSON.stringify([null, 7, 'text', true, [], { x: [1, { y: null }] }][Math.floor(rnd() * 6)]),
  randomBytes: (rnd) => Buffer.from(Array.from({ length: 1 + Math.floor(rnd() * 4096) }, () => Math.floor(rnd() * 256))),
};
const deepKinds = new Set(['deepArray', 'deepObject', 'deepUnclosed']);

async function healthy() {
  const response = await fetch(`${backendUrl}/auth/v1/health`);
  assert.equal(response.status, 200, 'the server answers its health address');
}

// The answer's status; 0 when the server closed the connection while the
// body was still being sent (allowed only for bodies past the size limit,
// which the server refuses without reading them).
async function send(route, body, token) {
  const headers = { apikey: publicKey, 'content-type': 'application/json', ...(token ? { authorization: `Bearer ${token}` } : {}) };
  try {
    const response = await fetch(`${backendUrl}${route.path}`, { method: route.method, headers, body });
    await response.arrayBuffer();
    return response.status;
  } catch (error) {
    if (['EPIPE', 'ECONNRESET'].includes(error.cause?.code)) return 0;
    throw error;
  }
}

test('hostile bodies on every route family are answered, deep JSON with 400, and the server stays up', { timeout: 240000 }, async () => {
  const user = await signedInUser('hostile');
  const routes = [
    { family: 'auth', method: 'POST', path: '/auth/v1/token?grant_type=password' },
    { family: 'auth', method: 'POST', path: '/auth/v1/signup' },
    { family: 'rest', method: 'POST', path: '/rest/v1/artists' },
    { family: 'rest', method: 'PATCH', path: '/rest/v1/artists?id=eq.00000000-0000-0000-0000-000000000000' },
    { family: 'rpc', method: 'POST', path: '/rest/v1/rpc/rename_artist' },
    { family: 'storage', method: 'POST', path: '/storage/v1/object/sign/uploads' },
    { family: 'storage', method: 'POST', path: '/storage/v1/object/sign/uploads/receipts/some.pdf' },
    { family: 'functions', method: 'POST', path: '/functions/v1/create-signed-url' },
    { family: 'functions', method: 'POST', path: '/functions/v1/share-budget-token' },
    { family: 'functions', method: 'POST', path: '/functions/v1/submit-advance-message' },
  ];
  const rnd = random(SEED);
  const deepAnswers = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    for (const route of routes) {
      for (const [kind, make] of Object.entries(kinds)) {
        // Half the rounds with only the public key, as an outsider would.
        const token = rnd() < 0.5 ? undefined : user.session.access_token;
        const status = await send(route, make(rnd), token);
        const where = `${route.method} ${route.path} with ${kind} (seed ${SEED})`;
        const refusedUnread = kind === 'huge' && status === 0;
        assert.ok(refusedUnread || (status >= 200 && status < 500), `${where} answered ${status}`);
        if (deepKinds.has(kind)) deepAnswers.push([where, status]);
        await healthy();
      }
    }
  }
  for (const [where, status] of deepAnswers) assert.equal(status, 400, where);
});

const socketUrl = () => `${backendUrl.replace(/^http/, 'ws')}/realtime/v1/websocket?apikey=${encodeURIComponent(publicKey)}&vsn=2.0.0`;

test('a realtime frame nested too deeply gets an error frame and a closed socket; the server stays up', { timeout: 60000 }, async () => {
  const frames = [
    ['deep array frame', encodeFrame(0x1, deepArray(100000))],
    ['deep object frame', encodeFrame(0x1, deepObject(30000))],
    ['deep payload in a valid frame', encodeFrame(0x1, `[null,"1","realtime:t","broadcast",${deepObject(40000)}]`)],
    ['deep broadcast payload in a binary frame', encodeFrame(0x2, Buffer.concat([
      Buffer.from([3, 0, 1, 10, 5, 0, 1]), Buffer.from('1realtime:tevent'), Buffer.from(deepArray(100000))]))],
  ];
  for (const [what, frame] of frames) {
    const ws = await rawSocket(socketUrl());
    assert.ok(ws.accepted, what);
    ws.send(frame);
    const answer = await ws.next(10000);
    assert.ok(answer && answer.opcode === 0x1, `${what}: an error frame`);
    const [, , topic, event, payload] = JSON.parse(answer.data.toString());
    assert.deepEqual([topic, event], ['phoenix', 'phx_error'], what);
    assert.match(payload.reason, /nested too deeply/, what);
    // Then the server closes the socket (a close frame or the end of the stream).
    for (let next = await ws.next(10000); next; next = await ws.next(10000))
      assert.equal(next.opcode, 0x8, `${what}: nothing but a close after the error`);
    assert.ok(ws.state.closed, `${what}: the socket is closed`);
    await healthy();
  }
});

// Lengths around the limits of one field (the library holds 65,533 bytes)
// and of the whole head (max_header_bytes, 1 MiB by default), and random ones.
const FIELD = 65533;
const fieldLengths = (rnd) => [1, 8190, 8193, FIELD - 1, FIELD, FIELD + 1, FIELD + 2, 65536, 66000, 131072,
  1024 * 1024 - 200, 1024 * 1024 + 1, Math.floor(rnd() * 1.2 * 1024 * 1024)];

test('hostile heads of every size around the limits are answered, and the server stays up', { timeout: 240000 }, async () => {
  const rnd = random(SEED);
  const paths = ['/auth/v1/health', '/rest/v1/venues?select=id&limit=1', '/storage/v1/bucket', '/functions/v1/maps-config', '/realtime/v1/websocket', '/share/day-sheet/x'];
  const pick = (list) => list[Math.floor(rnd() * list.length)];
  const heads = [];
  for (const length of fieldLengths(rnd)) {
    heads.push([`a value of ${length} bytes`, [['apikey', publicKey], ['X-Value', 'v'.repeat(length)]]]);
    heads.push([`a name of ${length} bytes`, [['apikey', publicKey], ['n'.repeat(length), 'v']]]);
    heads.push([`a key of ${length} bytes`, [['apikey', publicKey + 'k'.repeat(length)], ['Authorization', `Bearer ${'t'.repeat(length)}`]]]);
  }
  for (const count of [999, 1000, 1001, 5000, 100000, Math.floor(rnd() * 200000)])
    heads.push([`${count} fields`, Array.from({ length: count }, (_, i) => [rnd() < 0.5 ? `X-${i}` : 'X-Same', 'v'])]);
  heads.push(['a cookie of 1 MiB in small parts', Array.from({ length: 900 }, (_, i) => ['Cookie', `c${i}=${'x'.repeat(1100)}`])]);
  for (const [what, lines] of heads) {
    const path = pick(paths);
    const target = rnd() < 0.2 ? `${path}${path.includes('?') ? '&' : '?'}q=${'q'.repeat(pick(fieldLengths(rnd)))}` : path;
    const status = await rawRequest(backendUrl, headWith(backendUrl, target, lines), { timeoutMs: 30000 });
    assert.ok(status >= 200 && status < 500, `${what} on ${path} (seed ${SEED}) answered ${status}`);
    await healthy();
  }
});

// The headers the routes interpret, each malformed, repeated or with control
// bytes, on requests with and without bodies to every route family: each
// request is answered (never a dropped connection or a server error), and
// the server stays up.
const interpreted = {
  'Content-Type': ['application/json', 'multipart/form-data; boundary=', `multipart/form-data; boundary=${'b'.repeat(300)}`,
    'multipart/form-data; boundary="unclosed', 'text/csv', 'application/x-www-form-urlencoded', ';;;', 'application/json; charset=utf-7'],
  Prefer: ['return=representation,return=minimal', 'count=exact, count=planned', 'handling=strict, unknown=1', 'missing=default',
    'tx=rollback', 'resolution=merge-duplicates,resolution=ignore-duplicates', 'max-affected=-1', 'params=single-object'],
  Range: ['bytes=0-0', 'bytes=-0', 'bytes=5-2', 'bytes=0-0,1-1', 'bytes=99999999999999999999-', 'bytes=-99999999999999999999',
    'items=0-10', 'bytes=', '0-10', 'bytes=1-'],
  'Transfer-Encoding': ['chunked', 'gzip', 'chunked, chunked', 'identity', 'chunked, identity', 'x'],
  'Content-Length': ['-1', '99999999999999999999', '1, 2', '0x10', ' 5', '+5'],
  Accept: ['application/vnd.pgrst.object+json', 'application/vnd.pgrst.plan+json; for="application/json"', 'text/csv;q=x',
    '*/*;q=0', 'application/geo+json', 'application/openapi+json', 'application/json;nulls=stripped'],
  'Accept-Profile': ['public', 'no_such_schema', 'auth', 'public, public', ''],
  'Content-Profile': ['public', 'no_such_schema', 'storage', ''],
  Origin: ['null', 'http://evil.test', 'http://localhost:5173', 'tourvane://localhost', 'http://[::1', 'file://'],
  Upgrade: ['websocket', 'h2c', 'websocket, websocket', 'WebSocket/13'],
};
// Ways to spoil a value: as it is, with a control byte, with bytes past ASCII, very long.
const spoilers = [
  (v) => v,
  (v, rnd) => `${v}${['\x01', '\x7f', '\x1b', '\t\x0b'][Math.floor(rnd() * 4)]}${v}`,
  (v) => `${v}\xff\xfe`,
  (v) => `${v}${','.repeat(4000)}`,
];

test('the headers the routes interpret, malformed, repeated or with control bytes, are answered on every route family', { timeout: 240000 }, async () => {
  const user = await signedInUser('hostile-headers');
  const name = `receipts/${Date.now()}-headers.bin`;
  const stored = await fetch(`${backendUrl}/storage/v1/object/uploads/${name}`, {
    method: 'POST', headers: { apikey: publicKey, authorization: `Bearer ${user.session.access_token}`, 'content-type': 'application/octet-stream' },
    body: Buffer.alloc(1000, 0x61),
  });
  assert.equal(stored.status, 200);
  const routes = [
    ['GET', '/auth/v1/user'], ['POST', '/auth/v1/token?grant_type=password'], ['GET', '/rest/v1/artists?select=id'],
    ['POST', '/rest/v1/artists'], ['PATCH', '/rest/v1/artists?id=eq.00000000-0000-0000-0000-000000000000'],
    ['POST', '/rest/v1/rpc/rename_artist'], ['GET', `/storage/v1/object/authenticated/uploads/${name}`],
    ['POST', `/storage/v1/object/uploads/receipts/${Date.now()}-h.bin`], ['POST', '/storage/v1/object/list/uploads'],
    ['POST', '/functions/v1/create-signed-url'], ['GET', '/realtime/v1/websocket?vsn=2.0.0'], ['GET', '/share/budget/x'],
    ['GET', '/index.html'],
  ];
  const rnd = random(SEED + 1);
  const pick = (list) => list[Math.floor(rnd() * list.length)];
  let sent = 0;
  for (const [method, path] of routes) {
    for (const [header, values] of Object.entries(interpreted)) {
      // Each header once alone and once repeated with another value, spoiled at random.
      for (const times of [1, 2]) {
        const lines = [['apikey', publicKey], ['Authorization', `Bearer ${user.session.access_token}`]];
        for (let i = 0; i < times; i += 1) lines.push([header, pick(spoilers)(pick(values), rnd)]);
        const body = method === 'GET' ? '' : pick(['{"name":"x"}', '[]', '--b\r\n\r\n--b--', '0\r\n\r\n']);
        if (body && header !== 'Content-Length' && header !== 'Transfer-Encoding') lines.push(['Content-Length', String(Buffer.byteLength(body))]);
        if (header === 'Upgrade') lines.push(['Connection', 'Upgrade'], ['Sec-WebSocket-Version', '13']);
        const head = `${method} ${path} HTTP/1.1\r\nHost: x\r\n` + lines.map(([n, v]) => `${n}: ${v}\r\n`).join('') + 'Connection: close\r\n\r\n';
        // The client ends its side after the body: a body declared longer, or chunks never ended, end there.
        const status = await rawRequest(backendUrl, Buffer.concat([Buffer.from(head, 'latin1'), Buffer.from(body)]), { timeoutMs: 30000, end: true });
        const what = `${method} ${path} with ${header} ×${times} (seed ${SEED + 1})`;
        assert.ok(status >= 100 && status < 500, `${what} answered ${status}`);
        sent += 1;
      }
    }
    await healthy();
  }
  assert.ok(sent > 200);
});

test('slow writers, slow readers and clients that vanish mid-way on HTTP and realtime leave the server up', { timeout: 240000 }, async () => {
  const user = await signedInUser('hostile-wire');
  const target = new URL(backendUrl);
  // A head sent one byte at a time, then answered.
  {
    const head = `GET /auth/v1/health HTTP/1.1\r\nHost: ${target.host}\r\nConnection: close\r\n\r\n`;
    const socket = net.connect(Number(target.port), target.hostname);
    let answer = '';
    socket.on('data', (chunk) => { answer += chunk; });
    socket.on('error', () => {});
    const closed = new Promise((resolve) => socket.once('close', resolve));
    await new Promise((resolve) => socket.once('connect', resolve));
    for (const byte of head) {
      socket.write(byte);
      await sleep(5);
    }
    await closed;
    assert.match(answer, /^HTTP\/1\.1 200/, 'a head written slowly is answered');
  }
  // Bodies cut off after part of them, at every stage, with and without a key.
  for (const [headers, sent] of [
    [{ apikey: publicKey }, 0],
    [{ apikey: publicKey, authorization: `Bearer ${user.session.access_token}` }, 32 * 1024],
    [{}, 32 * 1024],
  ]) {
    for (const path of ['/auth/v1/token?grant_type=password', '/rest/v1/artists', '/storage/v1/object/uploads/receipts/cut.bin', '/share/budget/x']) {
      const client = tricklingBody(backendUrl, { path, headers, declared: 64 * 1024, firstBytes: sent, pieces: 0, everyMs: 1000 });
      await new Promise((resolve) => client.socket.once('connect', resolve));
      await sleep(50);
      client.stop();
      await healthy();
    }
  }
  // Readers that take the start of an answer and vanish, or stop reading.
  const paused = [];
  for (let i = 0; i < 8; i += 1) {
    const socket = net.connect(Number(target.port), target.hostname);
    socket.write(`GET /rest/v1/venues?select=* HTTP/1.1\r\nHost: ${target.host}\r\napikey: ${publicKey}\r\n\r\n`);
    await new Promise((resolve) => { socket.once('data', resolve); socket.once('close', resolve); socket.on('error', () => {}); });
    if (i % 2 === 0) socket.destroy();
    else paused.push(socket.pause());
    await healthy();
  }
  for (const socket of paused) socket.destroy();
  // A realtime frame written one byte at a time is answered; clients that flood and read slowly or
  // never, and ones that vanish mid-frame, are let go.
  const url = realtimeUrl(backendUrl, publicKey);
  {
    const ws = await rawSocket(url);
    const frame = encodeFrame(0x1, JSON.stringify([null, '7', 'phoenix', 'heartbeat', {}]));
    for (const byte of frame) {
      ws.send(Buffer.from([byte]));
      await sleep(5);
    }
    const answer = await ws.next(5000);
    assert.equal(answer && JSON.parse(answer.data.toString())[1], '7', 'a frame written slowly is answered');
    ws.socket.destroy();
  }
  await Promise.all(Array.from({ length: 6 }, (_, i) => flood(url, { frames: 30000, readEveryMs: i % 2 ? 10 : Infinity, forMs: 1500 })));
  await healthy();
  for (let i = 0; i < 5; i += 1) {
    const ws = await rawSocket(url);
    const frame = encodeFrame(0x1, JSON.stringify([null, '1', 'phoenix', 'heartbeat', { pad: 'p'.repeat(100000) }]));
    ws.socket.write(frame.subarray(0, Math.floor(frame.length / (i + 2))));
    ws.socket.destroy();
  }
  await healthy();
});
