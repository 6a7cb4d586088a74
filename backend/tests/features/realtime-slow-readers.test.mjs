// Realtime clients that send far more than they read: each is dropped once
// its answers pile up ("the client does not keep up"), the server itself
// stays up and goes on serving other realtime clients and HTTP requests.
// The server is one of this file's own, so that a crash shows here.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';

import { publicKey } from './support/backend.mjs';
import { startExtraServer } from './support/extraServer.mjs';
import { flood, socketUrl } from './support/hostileClients.mjs';
import { rawSocket } from '../fakes/websocket-client.mjs';

const servers = [];
after(() => Promise.all(servers.map((s) => s.stop())));

test('ten clients flooding the socket and reading slowly are dropped, and the server stays up', { timeout: 120000 }, async () => {
  const server = await startExtraServer({ TOURVANE_THREADS: '4' });
  servers.push(server);
  const url = socketUrl(server.url, publicKey);
  // [what, how each client reads: ms between reads of one chunk]
  const cases = [
    ['readers that pause between chunks', 20],
    ['readers that never read', Infinity],
  ];
  for (const [what, readEveryMs] of cases) {
    const outcomes = await Promise.all(Array.from({ length: 10 }, () => flood(url, { frames: 60000, readEveryMs, forMs: 4000 })));
    assert.ok(server.alive(), `${what}: the server is still running`);
    assert.ok(outcomes.some((o) => o.closedByServer), `${what}: the server dropped the clients that did not keep up`);
    // A client that behaves is still served beside them.
    const ws = await rawSocket(url);
    assert.ok(ws.accepted, `${what}: a new client is accepted`);
    ws.socket.destroy();
    assert.equal((await fetch(`${server.url}/auth/v1/health`)).status, 200, `${what}: HTTP is answered`);
  }
  assert.match(server.output(), /\[Realtime\] dropping a client: the client does not keep up/);
});
