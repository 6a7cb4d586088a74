// Large request bodies cannot run the server out of memory: a body sent
// without any of the project's keys is answered before it is read, and the
// bodies that are read take no more memory together than the server allows
// (beyond it: 503 with Retry-After). The server's peak resident memory
// (VmHWM) is compared against a bound, never a time.
// Runs alone: it measures a server's peak memory while it sends bodies of hundreds of megabytes.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import { randomUUID } from 'node:crypto';

import { publicKey } from './support/backend.mjs';
import { startExtraServer } from './support/extraServer.mjs';

const MiB = 1024 * 1024;
const UPLOADS = 12;
const BODY = 32 * MiB;
const BUDGET = 48 * MiB;
const GROWTH_BOUND = 160 * MiB; // a few bodies' worth; the uploads together are 384 MiB

const servers = [];
after(() => Promise.all(servers.map((s) => s.stop())));

const peakMemory = (pid) =>
  Number(/VmHWM:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) * 1024;

// Sends a header and then the body, as fast as the server takes it, until it
// is all sent or the server answers and closes; answers the status and the
// answer's head.
function upload(url, headers) {
  const target = new URL(url);
  return new Promise((resolve) => {
    const socket = net.connect(Number(target.port), target.hostname);
    let answer = '';
    let sent = 0;
    let closed = false;
    const chunk = Buffer.alloc(MiB, 0x61);
    const finish = () => {
      closed = true;
      resolve({ status: Number(answer.split(' ')[1] ?? 0), head: answer.split('\r\n\r\n')[0] });
    };
    socket.on('data', (data) => {
      answer += data.toString('latin1');
    });
    socket.on('error', () => {});
    socket.on('close', finish);
    const pump = () => {
      while (!closed && sent < BODY) {
        sent += chunk.length;
        if (!socket.write(chunk)) return socket.once('drain', pump);
      }
      if (!closed) socket.end();
    };
    socket.on('connect', () => {
      socket.write(`POST ${target.pathname} HTTP/1.1\r\nHost: ${target.host}\r\nContent-Type: application/octet-stream\r\n` +
        `Content-Length: ${BODY}\r\nConnection: close\r\n` +
        Object.entries(headers).map(([k, v]) => `${k}: ${v}\r\n`).join('') + '\r\n');
      pump();
    });
  });
}

test('large uploads without a key are refused unread, with a key they stay within the body memory, and the server\'s memory stays bounded', { timeout: 180000 }, async () => {
  const cases = [
    // [what, headers, check of each answer]
    ['without a key', {}, (answer) => {
      // Answered from the head alone; the rest of the body it sends is
      // dropped as it comes (the memory check below shows none of it is kept).
      assert.match(answer.head, /^HTTP\/1\.1 4\d\d/, 'answered with a refusal');
    }],
    ['with the public key', { apikey: publicKey }, (answer) => {
      assert.match(answer.head, /^HTTP\/1\.1 \d\d\d/, 'answered');
      if (answer.status === 503) assert.match(answer.head, /\r\nretry-after: \d+/i, 'a busy answer says when to retry');
    }],
  ];
  for (const [what, headers, check] of cases) {
    // A server of its own per case: the peak is the server's whole life's.
    const server = await startExtraServer({ TOURVANE_BODY_MEMORY_BYTES: String(BUDGET) });
    servers.push(server);
    assert.equal((await fetch(`${server.url}/auth/v1/health`)).status, 200);
    const before = peakMemory(server.pid);
    const answers = await Promise.all(Array.from({ length: UPLOADS }, () =>
      upload(`${server.url}/storage/v1/object/uploads/receipts/${randomUUID()}.bin`, headers)));
    for (const answer of answers) check(answer);
    const growth = peakMemory(server.pid) - before;
    assert.ok(growth < GROWTH_BOUND, `${what}: peak memory grew by ${Math.round(growth / MiB)} MiB`);
    // The server is still there and answers.
    assert.equal((await fetch(`${server.url}/auth/v1/health`)).status, 200);
  }
});
