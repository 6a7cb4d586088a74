// A second instance of the local server that also exposes the test-only
// schemas loaded from backend/tests/fixtures (the local server exposes only
// public). It shares the local database, secrets and keys; it listens on a
// free loopback port and is stopped by the caller.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import net from 'node:net';
import path from 'node:path';
import { publicKey, serviceKey } from './backend.mjs';

const root = process.env.TOURVANE_ROOT ?? path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../../..');
const require = createRequire(path.join(root, 'web/node_modules/'));
const { createClient } = require('@supabase/supabase-js');

const freePort = () => new Promise((resolve, reject) => {
  const probe = net.createServer();
  probe.once('error', reject);
  probe.listen(0, '127.0.0.1', () => {
    const { port } = probe.address();
    probe.close(() => resolve(port));
  });
});

export const fixtureSchema = 'rest_fixtures';

export async function startFixtureServer(schemas = ['public', fixtureSchema]) {
  const port = await freePort();
  const child = spawn(path.join(root, 'build/backend/tourvane-backend'),
    ['serve', '--settings', path.join(root, '.local/backend/settings.conf')], {
      env: {
        ...process.env,
        TOURVANE_PORT: String(port),
        TOURVANE_DB_SCHEMAS: schemas.join(','),
        TOURVANE_MIGRATIONS_DIR: '', // the local server has applied them
        TOURVANE_THREADS: '2',
        TOURVANE_DB_POOL_SIZE: '4',
        TOURVANE_SMTP_URL: '', // the outbox is the local server's to deliver
      },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
  let output = '';
  await new Promise((resolve, reject) => {
    const onData = (chunk) => {
      output += chunk;
      if (output.includes('listening on')) resolve();
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.once('exit', (code) => reject(new Error(`test server exited (${code}):\n${output}`)));
  });
  const url = `http://127.0.0.1:${port}`;
  const options = (schema) => ({
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    realtime: { transport: globalThis.WebSocket ?? class {} },
    db: { schema },
  });
  return {
    url,
    // A service-role client of the fixture schema (no row-level rules there).
    client: (schema = fixtureSchema) => createClient(url, serviceKey, options(schema)),
    headers: { apikey: serviceKey, authorization: `Bearer ${serviceKey}` },
    publicKey,
    stop: () => new Promise((resolve) => {
      child.removeAllListeners('exit');
      child.once('exit', () => resolve());
      child.kill('SIGTERM');
    }),
  };
}

// Starts a fixture server before a test file's tests and stops it after;
// `fixture.server` and `fixture.db` (its fixture-schema client) are set once started.
export function useFixtureServer(before, after) {
  const fixture = {};
  before(async () => {
    fixture.server = await startFixtureServer();
    fixture.db = fixture.server.client();
  });
  after(() => fixture.server.stop());
  return fixture;
}
