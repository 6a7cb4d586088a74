// A second instance of the local server that also exposes the test-only
// schemas loaded from backend/tests/fixtures (the local server exposes only
// public). It shares the local database, secrets and keys; it listens on a
// free loopback port and is stopped by the caller.
import { createRequire } from 'node:module';
import path from 'node:path';
import { publicKey, serviceKey } from './backend.mjs';
import { startExtraServer } from './extraServer.mjs';

const root = process.env.TOURVANE_ROOT ?? path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../../..');
const require = createRequire(path.join(root, 'web/node_modules/'));
const { createClient } = require('@supabase/supabase-js');

export const fixtureSchema = 'rest_fixtures';

// environment: more settings of that instance (TOURVANE_DB_AGGREGATES_ENABLED, say).
export async function startFixtureServer(schemas = ['public', fixtureSchema], environment = {}) {
  const server = await startExtraServer({ TOURVANE_DB_SCHEMAS: schemas.join(','), TOURVANE_DB_POOL_SIZE: '4', ...environment });
  const { url } = server;
  const options = (schema) => ({
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    realtime: { transport: globalThis.WebSocket ?? class {} },
    db: { schema },
  });
  return {
    url,
    // A service-role client of the fixture schema (no row-level rules there);
    // extra: more client options (a fetch that records answers, say).
    client: (schema = fixtureSchema, extra = {}) => createClient(url, serviceKey, { ...options(schema), ...extra }),
    // The same under the public key: the anonymous role, under row-level rules.
    anonymous: (schema = fixtureSchema) => createClient(url, publicKey, options(schema)),
    headers: { apikey: serviceKey, authorization: `Bearer ${serviceKey}` },
    publicKey,
    stop: server.stop,
  };
}

// Starts a fixture server before a test file's tests and stops it after;
// `fixture.server` and `fixture.db` (its fixture-schema client) are set once started.
export function useFixtureServer(before, after, environment = {}) {
  const fixture = {};
  before(async () => {
    fixture.server = await startFixtureServer(undefined, environment);
    fixture.db = fixture.server.client();
  });
  after(() => fixture.server.stop());
  return fixture;
}
