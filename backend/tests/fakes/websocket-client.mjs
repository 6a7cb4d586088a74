// A small WebSocket client (RFC 6455) for the feature tests: Node 20 has no
// global WebSocket, and the hostile-input tests need to send frames no
// browser would. `TestWebSocket` has the browser interface the realtime client
// uses as its transport; `rawSocket` gives frame-level access.
import net from 'node:net';
import { randomBytes, createHash } from 'node:crypto';

const GUID = '258EAFA5-E914-47DA-95CA-C5AB0DC85B11';

// One frame from the client: always masked, FIN set unless told otherwise.
export function encodeFrame(opcode, payload, { fin = true, mask = true, lengthOverride } = {}) {
  const data = Buffer.isBuffer(payload) ? payload : Buffer.from(payload ?? '');
  const length = lengthOverride ?? data.length;
  const head = [((fin ? 0x80 : 0) | opcode)];
  const maskBit = mask ? 0x80 : 0;
  if (length < 126) head.push(maskBit | length);
  else if (length < 65536) head.push(maskBit | 126, length >> 8, length & 0xff);
  else {
    head.push(maskBit | 127);
    const big = Buffer.alloc(8);
    big.writeBigUInt64BE(BigInt(length));
    head.push(...big);
  }
  if (!mask) return Buffer.concat([Buffer.from(head), data]);
  const key = randomBytes(4);
  const masked = Buffer.from(data.map((b, i) => b ^ key[i % 4]));
  return Buffer.concat([Buffer.from(head), key, masked]);
}

// Opens a socket (from `localAddress` when given) and completes the handshake; answers {socket, status, frames()}.
export function rawSocket(url, { localAddress } = {}) {
  const target = new URL(url);
  return new Promise((resolve, reject) => {
    const socket = net.connect({ port: Number(target.port), host: target.hostname, localAddress });
    const key = randomBytes(16).toString('base64');
    let buffer = Buffer.alloc(0);
    let opened = false;
    let partial = null;
    const frames = [];
    const waiters = [];
    const state = { closed: false };
    // A server that accepts the connection but never answers the handshake fails the call.
    const handshakeTimer = setTimeout(() => { if (!opened) { socket.destroy(); reject(new Error('no handshake answer within 5 s')); } }, 5000);
    const deliver = () => {
      while (waiters.length && frames.length) waiters.shift()(frames.shift());
    };
    socket.on('data', (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      if (!opened) {
        const end = buffer.indexOf('\r\n\r\n');
        if (end < 0) return;
        const head = buffer.subarray(0, end).toString();
        buffer = buffer.subarray(end + 4);
        opened = true;
        clearTimeout(handshakeTimer);
        const status = Number(head.split(' ')[1]);
        const accept = /sec-websocket-accept:\s*(\S+)/i.exec(head)?.[1];
        const expected = createHash('sha1').update(key + GUID).digest('base64');
        resolve({ socket, status, accepted: status === 101 && accept === expected, head, state, next, send });
      }
      for (;;) {
        if (buffer.length < 2) return;
        const opcode = buffer[0] & 0x0f;
        const fin = (buffer[0] & 0x80) !== 0;
        let length = buffer[1] & 0x7f;
        let offset = 2;
        if (length === 126) { if (buffer.length < 4) return; length = buffer.readUInt16BE(2); offset = 4; }
        else if (length === 127) { if (buffer.length < 10) return; length = Number(buffer.readBigUInt64BE(2)); offset = 10; }
        if (buffer.length < offset + length) return;
        const data = buffer.subarray(offset, offset + length);
        buffer = buffer.subarray(offset + length);
        if (opcode === 0x9) socket.write(encodeFrame(0xa, data));
        else if (opcode >= 0x8) frames.push({ opcode, data });
        else {
          // Data frames may come in fragments: a first frame, then continuations (opcode 0).
          partial = opcode === 0 && partial ? { opcode: partial.opcode, data: Buffer.concat([partial.data, data]) } : { opcode, data };
          if (fin) { frames.push(partial); partial = null; }
        }
        deliver();
      }
    });
    socket.on('close', () => {
      state.closed = true;
      while (waiters.length) waiters.shift()(null);
    });
    socket.on('error', (e) => {
      clearTimeout(handshakeTimer);
      if (!opened) reject(e);
    });
    function next(timeoutMs = 2000) {
      if (frames.length) return Promise.resolve(frames.shift());
      if (state.closed) return Promise.resolve(null);
      return new Promise((done) => {
        const timer = setTimeout(() => { waiters.splice(waiters.indexOf(waiter), 1); done(undefined); }, timeoutMs);
        const waiter = (frame) => { clearTimeout(timer); done(frame); };
        waiters.push(waiter);
      });
    }
    function send(bytes) {
      if (!state.closed) socket.write(bytes);
    }
    socket.write(
      `GET ${target.pathname}${target.search} HTTP/1.1\r\nHost: ${target.host}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n` +
      `Sec-WebSocket-Key: ${key}\r\nSec-WebSocket-Version: 13\r\n\r\n`,
    );
  });
}

// The browser WebSocket interface, enough for the realtime client.
export class TestWebSocket {
  static CONNECTING = 0;
  static OPEN = 1;
  static CLOSING = 2;
  static CLOSED = 3;
  CONNECTING = 0;
  OPEN = 1;
  CLOSING = 2;
  CLOSED = 3;

  constructor(url) {
    this.url = url;
    this.readyState = 0;
    this.binaryType = 'arraybuffer';
    this.protocol = '';
    this.onopen = this.onmessage = this.onclose = this.onerror = null;
    this.listeners = { open: [], message: [], close: [], error: [] };
    rawSocket(url).then((raw) => {
      this.raw = raw;
      if (!raw.accepted) {
        this.readyState = 3;
        this.emit('error', { type: 'error' });
        this.emit('close', { code: 1006, reason: `handshake answered ${raw.status}`, wasClean: false });
        raw.socket.destroy();
        return;
      }
      this.readyState = 1;
      this.emit('open', { type: 'open' });
      raw.socket.on('close', () => this.finish(1006, ''));
      this.pump();
    }, (error) => {
      this.readyState = 3;
      this.emit('error', { type: 'error', error });
      this.emit('close', { code: 1006, reason: String(error), wasClean: false });
    });
  }

  async pump() {
    for (;;) {
      const frame = await this.raw.next(60 * 60 * 1000);
      if (!frame) return this.finish(1006, '');
      if (frame.opcode === 0x1) this.emit('message', { data: frame.data.toString('utf8') });
      else if (frame.opcode === 0x2) {
        const copy = frame.data.buffer.slice(frame.data.byteOffset, frame.data.byteOffset + frame.data.length);
        this.emit('message', { data: copy });
      } else if (frame.opcode === 0x8) {
        const code = frame.data.length >= 2 ? frame.data.readUInt16BE(0) : 1005;
        this.raw.send(encodeFrame(0x8, frame.data.subarray(0, 2)));
        this.raw.socket.end();
        return this.finish(code, frame.data.subarray(2).toString());
      }
    }
  }

  finish(code, reason) {
    if (this.readyState === 3) return;
    this.readyState = 3;
    this.emit('close', { code, reason, wasClean: code === 1000 });
  }

  send(data) {
    if (this.readyState !== 1) return;
    if (typeof data === 'string') this.raw.send(encodeFrame(0x1, Buffer.from(data)));
    else this.raw.send(encodeFrame(0x2, Buffer.from(data instanceof ArrayBuffer ? new Uint8Array(data) : data)));
  }

  close(code = 1000, reason = '') {
    if (this.readyState >= 2) return;
    this.readyState = 2;
    if (!this.raw) return;
    const body = Buffer.alloc(2 + Buffer.byteLength(reason));
    body.writeUInt16BE(code, 0);
    body.write(reason, 2);
    this.raw.send(encodeFrame(0x8, body));
    this.raw.socket.end();
    this.finish(code, reason);
  }

  addEventListener(type, listener) { this.listeners[type]?.push(listener); }
  removeEventListener(type, listener) {
    const list = this.listeners[type];
    if (list) this.listeners[type] = list.filter((l) => l !== listener);
  }
  emit(type, event) {
    this[`on${type}`]?.(event);
    for (const listener of this.listeners[type] ?? []) listener(event);
  }
}
