// Clients that misbehave on the wire, for the tests of the server's own
// defences: raw requests with any head, bodies that trickle, realtime clients
// that send without reading, and clients that vanish mid-way. Each talks to
// one server address over plain TCP, optionally from another loopback
// address (all of 127.0.0.0/8 is loopback).
import http from 'node:http';
import net from 'node:net';
import { randomBytes } from 'node:crypto';

import { encodeFrame } from '../../fakes/websocket-client.mjs';

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export const socketUrl = (serverUrl, key) =>
  `${serverUrl.replace(/^http/, 'ws')}/realtime/v1/websocket?apikey=${encodeURIComponent(key)}&vsn=2.0.0`;

const statusOf = (text) => Number(/^HTTP\/1\.1 (\d{3})/.exec(text)?.[1] ?? 0);

// Sends `bytes` (a request's head, and whatever follows) and answers the
// status of the first answer, 0 when the connection closed without one, -1
// when none came in time. With `end`, the client sends nothing more after
// them (a half close), so a body declared longer ends there.
export function rawRequest(serverUrl, bytes, { localAddress, timeoutMs = 15000, end = false } = {}) {
  const target = new URL(serverUrl);
  return new Promise((resolve) => {
    const socket = net.connect({ host: target.hostname, port: Number(target.port), localAddress });
    let text = '';
    const done = (status) => { clearTimeout(timer); socket.destroy(); resolve(status); };
    const timer = setTimeout(() => done(-1), timeoutMs);
    socket.on('connect', () => (end ? socket.end(bytes) : socket.write(bytes)));
    socket.on('data', (chunk) => {
      text += chunk.toString('latin1');
      if (text.includes('\r\n\r\n')) done(statusOf(text));
    });
    socket.on('error', () => {});
    socket.on('close', () => done(statusOf(text)));
  });
}

// An ordinary request from `localAddress`; answers {status, text}.
export function requestFrom(serverUrl, { method = 'GET', path, headers = {}, body, localAddress, timeoutMs = 15000 }) {
  return new Promise((resolve, reject) => {
    const request = http.request(`${serverUrl}${path}`, { method, headers, localAddress, timeout: timeoutMs }, (response) => {
      let text = '';
      response.setEncoding('utf8');
      response.on('data', (chunk) => { text += chunk; });
      response.on('end', () => resolve({ status: response.statusCode, text }));
    });
    request.on('timeout', () => request.destroy(new Error(`no answer within ${timeoutMs} ms`)));
    request.on('error', reject);
    request.end(body);
  });
}

// A GET of `path` whose head carries the given header lines (each [name, value]).
export const headWith = (serverUrl, path, lines) => {
  const target = new URL(serverUrl);
  return `GET ${path} HTTP/1.1\r\nHost: ${target.host}\r\n` +
    lines.map(([name, value]) => `${name}: ${value}\r\n`).join('') + 'Connection: close\r\n\r\n';
};

// A POST that declares `declared` bytes and sends `pieces` of `pieceBytes`
// every `everyMs`, then stops sending (the connection stays open). Answers a
// handle: `closed` resolves with {status, afterMs} once the server answers
// or closes, `stop()` ends it from this side.
export function tricklingBody(serverUrl, { path, headers = {}, declared, pieces = Infinity, pieceBytes = 1, everyMs, localAddress, firstBytes = 0 }) {
  const target = new URL(serverUrl);
  const socket = net.connect({ host: target.hostname, port: Number(target.port), localAddress });
  const started = Date.now();
  let text = '';
  let timer;
  let resolveClosed;
  const closed = new Promise((resolve) => { resolveClosed = resolve; });
  const finish = () => {
    clearInterval(timer);
    resolveClosed({ status: statusOf(text), afterMs: Date.now() - started });
  };
  socket.on('connect', () => {
    socket.write(`POST ${path} HTTP/1.1\r\nHost: ${target.host}\r\nContent-Type: application/json\r\n` +
      `Content-Length: ${declared}\r\n` + Object.entries(headers).map(([k, v]) => `${k}: ${v}\r\n`).join('') + '\r\n');
    if (firstBytes > 0) socket.write(Buffer.alloc(firstBytes, 0x20));
    let sent = 0;
    timer = setInterval(() => {
      if (sent >= pieces) return clearInterval(timer);
      sent += 1;
      socket.write(Buffer.alloc(pieceBytes, 0x20));
    }, everyMs);
  });
  socket.on('data', (chunk) => { text += chunk.toString('latin1'); });
  socket.on('error', () => {});
  socket.on('close', finish);
  return { closed, stop: () => socket.destroy(), socket };
}

// A realtime client that sends `frames` heartbeats at once and then reads
// its answers one chunk every `readEveryMs` (Infinity: never) for `forMs`.
// Answers whether the handshake was answered and whether the server closed
// the socket.
export function flood(url, { frames, readEveryMs, forMs }) {
  const target = new URL(url);
  return new Promise((resolve) => {
    const socket = net.connect(Number(target.port), target.hostname);
    let head = '';
    let opened = false;
    let closedByServer = false;
    let done = false;
    let reader;
    const finish = () => {
      if (done) return;
      done = true;
      clearInterval(reader);
      socket.destroy();
      resolve({ opened, closedByServer });
    };
    socket.on('error', () => { closedByServer = opened; });
    socket.on('end', () => { closedByServer = true; });
    socket.on('close', () => {
      closedByServer = closedByServer || opened;
      finish();
    });
    socket.on('data', (chunk) => {
      if (opened) return;
      head += chunk.toString('latin1');
      if (!head.includes('\r\n\r\n')) return;
      opened = true;
      socket.pause();
      const heartbeat = encodeFrame(0x1, JSON.stringify([null, '1', 'phoenix', 'heartbeat', {}]));
      socket.write(Buffer.concat(Array(frames).fill(heartbeat)));
      if (Number.isFinite(readEveryMs)) {
        reader = setInterval(() => {
          socket.resume();
          setImmediate(() => socket.pause());
        }, readEveryMs);
      }
      // Then everything is read, so a close by the server is seen.
      setTimeout(() => {
        clearInterval(reader);
        socket.resume();
        setTimeout(finish, 3000);
      }, forMs);
    });
    const key = randomBytes(16).toString('base64');
    socket.write(`GET ${target.pathname}${target.search} HTTP/1.1\r\nHost: ${target.host}\r\nUpgrade: websocket\r\n` +
      `Connection: Upgrade\r\nSec-WebSocket-Key: ${key}\r\nSec-WebSocket-Version: 13\r\n\r\n`);
  });
}
