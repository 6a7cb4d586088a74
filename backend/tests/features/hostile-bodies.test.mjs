// Hostile bodies against every route family: JSON nested far deeper than any
// record, oversized, invalid UTF-8, NUL bytes and values of the wrong type.
// Each is answered (never a dropped connection or a crashed server), deep
// JSON with a plain 400, and the server answers its health address after
// every one. The run is seeded (TOURVANE_FUZZ_SEED replays one) and bounded
// in count.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { backendUrl, publicKey, signedInUser } from './support/backend.mjs';
import { encodeFrame, rawSocket } from '../fakes/websocket-client.mjs';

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
