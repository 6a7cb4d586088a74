// Large upload bodies are written to a temporary file as they arrive, never
// held whole in memory: several large keyed uploads at once (storage, raw and
// multipart, and the advance form's file) leave the server's peak resident
// memory (VmHWM) far below the sum of their bodies, the stored objects are
// byte for byte what was sent, and no temporary file is left behind on any
// path: stored, refused, client gone mid-body, server stopped mid-body.
// Runs alone: it measures a server's peak memory while it sends bodies of hundreds of megabytes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { createHash, randomBytes, randomUUID } from 'node:crypto';

import { must, publicKey, serviceClient, signedInUser, uid } from './support/backend.mjs';
import { startExtraServer } from './support/extraServer.mjs';

const MiB = 1024 * 1024;
const options = { timeout: 300000 };
const servers = [];
const folders = [];
let owner;
let advanceToken;

before(async () => {
  owner = await signedInUser('body-files');
  const service = serviceClient();
  const artist = { id: uid('artist'), name: `Body files ${randomUUID()}`, owner_email: owner.email };
  await must(service.from('artists').insert(artist), 'artist');
  const tour = { id: uid('tour'), name: 'Body files tour', artist_id: artist.id, artist_name: artist.name };
  await must(service.from('tours').insert(tour), 'tour');
  const date = { id: uid('date'), tour_id: tour.id, name: 'Apollo', city: 'Manchester', date: '2026-07-06' };
  await must(service.from('tour_dates').insert(date), 'date');
  advanceToken = randomUUID();
  await must(owner.client.from('advance_requests').insert({
    id: uid('req'), tour_id: tour.id, venue_id: date.id, venue_name: 'Apollo', show_date: '2026-07-06', category: 'general',
    recipient_email: 'promoter@venue.test', status: 'sent', sent_at: new Date().toISOString(), token: advanceToken,
    expires_at: new Date(Date.now() + 21 * 86400000).toISOString(),
  }), 'advance request');
});
after(async () => {
  await Promise.all(servers.map((s) => s.stop()));
  for (const folder of folders) fs.rmSync(folder, { recursive: true, force: true });
});

// A server of its own with a storage folder of its own, whose temporary files only it makes.
async function ownServer() {
  const storage = fs.mkdtempSync(path.join(os.tmpdir(), 'tourvane-body-files-'));
  folders.push(storage);
  const server = await startExtraServer({ TOURVANE_STORAGE_DIR: storage });
  servers.push(server);
  return { ...server, temporary: path.join(storage, '.tmp') };
}

const status = (pid) => fs.readFileSync(`/proc/${pid}/status`, 'utf8');
const peakMemory = (pid) => Number(/VmHWM:\s+(\d+) kB/.exec(status(pid))[1]) * 1024;
const digest = (bytes) => createHash('sha256').update(bytes).digest('hex');

// The server's open files in its temporary folder, and the names in that folder.
function leftovers(server) {
  const open = [];
  for (const fd of fs.readdirSync(`/proc/${server.pid}/fd`)) {
    try {
      const target = fs.readlinkSync(`/proc/${server.pid}/fd/${fd}`);
      if (target.startsWith(server.temporary + '/')) open.push(target);
    } catch { /* closed meanwhile */ }
  }
  return { open, named: fs.readdirSync(server.temporary) };
}

// Waits (a bounded number of rounds, on the condition) until nothing is left.
async function nothingLeft(server, what) {
  let left;
  for (let round = 0; round < 200; round += 1) {
    left = leftovers(server);
    if (left.open.length === 0 && left.named.length === 0) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.deepEqual(left, { open: [], named: [] }, `${what}: temporary files left`);
}

const bodyOf = (size) => randomBytes(size);

const keyed = (session) => ({ apikey: publicKey, ...(session ? { Authorization: `Bearer ${session.access_token}` } : {}) });

async function storageUpload(server, objectPath, bytes, multipart) {
  let body = bytes;
  const headers = keyed(owner.session);
  if (multipart) {
    body = new FormData();
    body.append('cacheControl', '3600');
    body.append('', new Blob([bytes], { type: 'application/octet-stream' }), 'blob');
  } else {
    headers['Content-Type'] = 'application/octet-stream';
  }
  const response = await fetch(`${server.url}/storage/v1/object/uploads/${objectPath}`, { method: 'POST', headers, body });
  const answer = await response.json();
  assert.equal(response.status, 200, JSON.stringify(answer));
  return async () => {
    const download = await fetch(`${server.url}/storage/v1/object/authenticated/uploads/${objectPath}`, { headers: keyed(owner.session) });
    assert.equal(download.status, 200);
    return Buffer.from(await download.arrayBuffer());
  };
}

async function advanceUpload(server, bytes) {
  const form = new FormData();
  form.append('file', new Blob([bytes], { type: 'application/pdf' }), 'rider.pdf');
  form.append('token', advanceToken);
  const response = await fetch(`${server.url}/functions/v1/upload-advance-attachment`, { method: 'POST', headers: { apikey: publicKey }, body: form });
  const answer = await response.json();
  assert.equal(response.status, 200, JSON.stringify(answer));
  assert.equal(answer.size, bytes.length);
  return async () => {
    const download = await fetch(`${server.url}${new URL(answer.url).pathname}`);
    assert.equal(download.status, 200);
    return Buffer.from(await download.arrayBuffer());
  };
}

test('large uploads at once stay out of memory, are stored byte for byte and leave no temporary file', options, async () => {
  const server = await ownServer();
  const uploads = [
    // [what, size, upload]
    ['raw storage upload', 40 * MiB, (bytes) => storageUpload(server, `receipts/${randomUUID()}.bin`, bytes, false)],
    ['raw storage upload', 40 * MiB, (bytes) => storageUpload(server, `receipts/${randomUUID()}.bin`, bytes, false)],
    ['multipart storage upload', 40 * MiB, (bytes) => storageUpload(server, `receipts/${randomUUID()}.bin`, bytes, true)],
    ['multipart storage upload', 40 * MiB, (bytes) => storageUpload(server, `receipts/${randomUUID()}.bin`, bytes, true)],
    ['advance form file', 20 * MiB, (bytes) => advanceUpload(server, bytes)],
    ['advance form file', 20 * MiB, (bytes) => advanceUpload(server, bytes)],
  ];
  const bodies = uploads.map(([, size]) => bodyOf(size));
  const total = bodies.reduce((sum, bytes) => sum + bytes.length, 0);
  const before = peakMemory(server.pid);
  const downloads = await Promise.all(uploads.map(([, , upload], i) => upload(bodies[i])));
  const growth = peakMemory(server.pid) - before;
  assert.ok(growth < total / 4,
    `peak memory grew by ${Math.round(growth / MiB)} MiB for ${Math.round(total / MiB)} MiB of bodies`);
  await nothingLeft(server, 'after the uploads');
  // Read back one at a time (a download is answered from memory).
  for (const [i, download] of downloads.entries())
    assert.equal(digest(await download()), digest(bodies[i]), `${uploads[i][0]} ${i} stored byte for byte`);
});

// Sends the head of a large upload and `sent` bytes of its body, then waits for `then(socket)`.
function partialUpload(server, headers, sent) {
  const target = new URL(server.url);
  const socket = net.connect(Number(target.port), target.hostname);
  socket.on('error', () => {});
  return new Promise((resolve) => {
    socket.on('connect', () => {
      socket.write(`POST /storage/v1/object/uploads/receipts/${randomUUID()}.bin HTTP/1.1\r\nHost: ${target.host}\r\n` +
        `Content-Type: application/octet-stream\r\nContent-Length: ${40 * MiB}\r\n` +
        Object.entries(headers).map(([k, v]) => `${k}: ${v}\r\n`).join('') + '\r\n');
      socket.write(Buffer.alloc(sent, 0x62), () => resolve(socket));
    });
  });
}

// Waits until the server holds a body file (the partial body reached it).
async function bodyFileOpen(server) {
  for (let round = 0; round < 200; round += 1) {
    if (leftovers(server).open.length > 0) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.fail('the server never opened a body file');
}

test('no temporary file is left when an upload is refused, its client goes away or the server stops', options, async () => {
  const server = await ownServer();
  // Refused after its body arrived: the public key without a session may not store in "uploads".
  const refused = await fetch(`${server.url}/storage/v1/object/uploads/receipts/${randomUUID()}.bin`, {
    method: 'POST', headers: { apikey: publicKey, 'Content-Type': 'application/octet-stream' }, body: bodyOf(8 * MiB),
  });
  assert.ok(refused.status >= 400 && refused.status < 500, `refused: ${refused.status}`);
  await refused.arrayBuffer();
  await nothingLeft(server, 'after a refused upload');

  // The client goes away in the middle of its body.
  const gone = await partialUpload(server, keyed(owner.session), 8 * MiB);
  await bodyFileOpen(server);
  gone.destroy();
  await nothingLeft(server, 'after the client went away');

  // The server stops while a body arrives.
  const stopping = await partialUpload(server, keyed(owner.session), 8 * MiB);
  await bodyFileOpen(server);
  await server.stop();
  stopping.destroy();
  assert.deepEqual(fs.readdirSync(server.temporary), [], 'after the server stopped');
});
