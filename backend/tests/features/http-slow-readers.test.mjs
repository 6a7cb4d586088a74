// Answers larger than a socket takes at once: clients that stop reading in
// the middle hold up none of the server's threads, and every answer arrives
// whole once they read on, on a connection that keeps serving.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import net from 'node:net';
import { createHash, randomBytes, randomUUID } from 'node:crypto';

import { backendUrl, publicKey, signedInUser } from './support/backend.mjs';

const READERS = 24; // more than the server's worker threads (16)
const digest = (bytes) => createHash('sha256').update(bytes).digest('hex');

// One keep-alive connection that asks for `path`, stops reading after the
// first bytes and reads on when `resume` is called.
function pausedReader(url, headers) {
  const socket = net.connect(Number(url.port), url.hostname);
  const chunks = [];
  let firstBytes;
  const started = new Promise((resolve) => { firstBytes = resolve; });
  socket.on('data', (chunk) => {
    chunks.push(chunk);
    if (chunks.length === 1) {
      socket.pause();
      firstBytes();
    }
  });
  const send = (method) => socket.write(`${method} ${url.pathname} HTTP/1.1\r\nHost: ${url.host}\r\n` +
    Object.entries(headers).map(([k, v]) => `${k}: ${v}\r\n`).join('') + '\r\n');
  // The bytes received so far as one answer: its head and body once whole
  // (joined only then, not on every chunk).
  const answer = () => {
    const received = chunks.reduce((sum, c) => sum + c.length, 0);
    const first = chunks[0]?.toString('latin1') ?? '';
    const end = first.indexOf('\r\n\r\n');
    if (end < 0) return null;
    const head = first.slice(0, end);
    const length = Number(/content-length: (\d+)/i.exec(head)?.[1]);
    if (received < end + 4 + length) return null;
    return { head, length, body: Buffer.concat(chunks).subarray(end + 4, end + 4 + length) };
  };
  const whole = () => new Promise((resolve, reject) => {
    const check = () => {
      const done = answer();
      if (done) {
        socket.off('data', check);
        resolve(done);
      }
    };
    socket.on('data', check);
    socket.on('error', reject);
    socket.resume();
    check();
  });
  send('GET');
  return { socket, started, whole, send, reset: () => { chunks.length = 0; } };
}

test('readers that stop midway hold up no thread, and each answer arrives whole on a connection that goes on', { timeout: 120000 }, async () => {
  const owner = await signedInUser('slow-reader');
  const path = `receipts/${randomUUID()}.bin`;
  const content = randomBytes(24 * 1024 * 1024);
  const uploaded = await owner.client.storage.from('uploads').upload(path, content, { contentType: 'application/octet-stream' });
  assert.equal(uploaded.error, null, uploaded.error?.message);

  const url = new URL(`${backendUrl}/storage/v1/object/uploads/${path}`);
  const headers = { apikey: publicKey, authorization: `Bearer ${owner.session.access_token}` };
  const readers = Array.from({ length: READERS }, () => pausedReader(url, headers));
  await Promise.all(readers.map((r) => r.started));

  // Every reader is stalled in the middle of its answer; the server still answers others.
  const health = await fetch(`${backendUrl}/auth/v1/health`);
  assert.equal(health.status, 200);
  const read = await fetch(url, { headers });
  assert.equal(digest(Buffer.from(await read.arrayBuffer())), digest(content));

  for (const reader of readers) {
    const answer = await reader.whole();
    assert.match(answer.head, /^HTTP\/1\.1 200/);
    assert.equal(answer.length, content.length);
    assert.equal(digest(answer.body), digest(content));
    // The same connection serves a HEAD next: the length of the whole answer, no body.
    reader.reset();
    reader.send('HEAD');
    const head = await new Promise((resolve) => reader.socket.once('data', (chunk) => resolve(chunk.toString('latin1'))));
    assert.match(head, /^HTTP\/1\.1 200/);
    assert.match(head, new RegExp(`content-length: ${content.length}\\r\\n`, 'i'));
    assert.ok(head.endsWith('\r\n\r\n'), 'a HEAD answer has no body');
    reader.socket.destroy();
  }
});
