// Request heads of every size around the limits: field values and names up
// to what the server holds are served, longer ones, more fields than a
// request needs and heads past `max_header_bytes` answer 431, and none of
// them harms the server. The server is one of this file's own, so that a
// crash shows here.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';

import { publicKey } from './support/backend.mjs';
import { startExtraServer } from './support/extraServer.mjs';
import { headWith, rawRequest } from './support/hostileClients.mjs';

const servers = [];
after(() => Promise.all(servers.map((s) => s.stop())));

const FIELD = 65533; // the longest field name or value the server holds
const KiB = 1024;
const fields = (count, value = 'v') => Array.from({ length: count }, (_, i) => [`X-Field-${i}`, value]);

// [what, path, header lines, statuses allowed]
const cases = [
  ['a value of the longest length', '/auth/v1/health', [['X-Big', 'a'.repeat(FIELD)]], [200]],
  ['a value one byte longer', '/auth/v1/health', [['X-Big', 'a'.repeat(FIELD + 1)]], [431]],
  ['a value of 66,000 bytes', '/auth/v1/health', [['X-Big', 'a'.repeat(66000)]], [431]],
  ['a value of 900 KiB', '/auth/v1/health', [['X-Big', 'a'.repeat(900 * KiB)]], [431]],
  ['an API key value past the longest', '/rest/v1/venues', [['apikey', `${publicKey}${'a'.repeat(70000)}`]], [431]],
  ['a name of the longest length', '/auth/v1/health', [['n'.repeat(FIELD), '1']], [200]],
  ['a name one byte longer', '/auth/v1/health', [['n'.repeat(FIELD + 1), '1']], [431]],
  ['a name of 200 KiB', '/auth/v1/health', [['n'.repeat(200 * KiB), '1']], [431]],
  ['a thousand fields', '/auth/v1/health', fields(997), [200]],
  ['a field more than a thousand', '/auth/v1/health', fields(1001), [431]],
  ['a hundred thousand empty fields', '/auth/v1/health', fields(100000, ''), [431]],
  ['many long fields past the header limit', '/auth/v1/health', fields(20, 'a'.repeat(60000)), [431]],
  ['a target of 70,000 bytes', `/auth/v1/health?x=${'a'.repeat(70000)}`, [], [200]],
  ['a target past the header limit', `/auth/v1/health?x=${'a'.repeat(1100 * KiB)}`, [], [431]],
];

test('header fields, names, counts and targets around the limits are served or answered 431, and the server stays up', { timeout: 120000 }, async () => {
  const server = await startExtraServer({});
  servers.push(server);
  for (const [what, path, lines, allowed] of cases) {
    const status = await rawRequest(server.url, headWith(server.url, path, lines));
    assert.ok(allowed.includes(status), `${what}: answered ${status}, expected ${allowed.join(' or ')}`);
    assert.ok(server.alive(), `${what}: the server is still running`);
  }
  // A method name longer than any field, a chunked body whose trailer carries a field too long, and a
  // redirect whose address is longer than an answer's field holds.
  const target = new URL(server.url);
  const odd = [
    ['a method of 70,000 letters', `${'M'.repeat(70000)} /auth/v1/health HTTP/1.1\r\nHost: ${target.host}\r\nConnection: close\r\n\r\n`, [400, 401, 404, 405]],
    ['a trailer field one byte too long', `POST /auth/v1/token?grant_type=password HTTP/1.1\r\nHost: ${target.host}\r\napikey: ${publicKey}\r\n` +
      'Content-Type: application/json\r\nTransfer-Encoding: chunked\r\nTrailer: X-Big\r\nConnection: close\r\n\r\n' +
      `2\r\n{}\r\n0\r\nX-Big: ${'a'.repeat(FIELD + 1)}\r\n\r\n`, [431]],
    ['a redirect of 70,000 bytes', headWith(server.url, `/auth/v1/verify?type=signup&token=x&redirect_to=tourvane://localhost/${'a'.repeat(70000)}`, []), [400, 500]],
  ];
  for (const [what, bytes, allowed] of odd) {
    const status = await rawRequest(server.url, bytes);
    assert.ok(allowed.includes(status), `${what}: answered ${status}, expected ${allowed.join(' or ')}`);
    assert.ok(server.alive(), `${what}: the server is still running`);
  }
  assert.equal((await fetch(`${server.url}/auth/v1/health`)).status, 200);
});

test('the header limit of the settings is the one a client meets', { timeout: 60000 }, async () => {
  const server = await startExtraServer({ TOURVANE_MAX_HEADER_BYTES: String(8 * KiB) });
  servers.push(server);
  const within = await rawRequest(server.url, headWith(server.url, '/auth/v1/health', [['X-Big', 'a'.repeat(7 * KiB)]]));
  const past = await rawRequest(server.url, headWith(server.url, '/auth/v1/health', [['X-Big', 'a'.repeat(9 * KiB)]]));
  assert.deepEqual([within, past], [200, 431]);
});
