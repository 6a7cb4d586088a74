// Connections that the server shuts down from other threads, its watchdog (the
// header did not come in time) and admission (the places are full and an idle
// one makes room), end on their own threads while those threads go on walking
// the list of connections. Many of both at once, round after round, on a
// server whose header time is one second. Against the ThreadSanitizer build
// (backend/scripts/test-tsan.sh) a socket that the watchdog or admission can
// still reach while its connection destroys it is a reported race, and the
// server stops at the report.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import net from 'node:net';

import { startExtraServer } from './support/extraServer.mjs';

const PLACES = 40;
const ADDRESSES = ['127.0.0.20', '127.0.0.21', '127.0.0.22', '127.0.0.23'];

// A connection from `localAddress` that never sends a byte; resolves once the server has closed it.
function idleUntilClosed(url, localAddress) {
  const target = new URL(url);
  return new Promise((resolve) => {
    const socket = net.connect({ host: target.hostname, port: Number(target.port), localAddress });
    socket.on('error', () => {});
    socket.on('close', resolve);
  });
}

test('connections shut down by the watchdog and by admission end cleanly while newcomers arrive', { timeout: 90000 }, async () => {
  const server = await startExtraServer({
    TOURVANE_HEADER_READ_SECONDS: '1',
    TOURVANE_MAX_CONNECTIONS: String(PLACES),
    TOURVANE_CONNECTIONS_PER_CLIENT: '0',
  });
  try {
    for (let round = 0; round < 4; round += 1) {
      // Twice the places: newcomers make admission drop idle ones, the watchdog shuts the rest after a second.
      await Promise.all(Array.from({ length: PLACES * 2 }, (_, i) => idleUntilClosed(server.url, ADDRESSES[i % ADDRESSES.length])));
      assert.ok(server.alive(), `round ${round}: the server still runs`);
    }
    const health = await fetch(`${server.url}/auth/v1/health`);
    assert.equal(health.status, 200, 'and answers');
  } finally {
    await server.stop();
  }
});
