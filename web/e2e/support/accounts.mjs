// Accounts on the running local backend for end-to-end tests: its settings from .local/backend.env,
// and a confirmed account made through sign-up and the confirmation link in the backend's outbox.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';

const ENV_FILE = process.env.TOURVANE_BACKEND_ENV ?? new URL('../../../.local/backend.env', import.meta.url).pathname;

/** The backend's settings; throws (so the test fails) when the file is missing or the backend is silent. */
export async function readBackendEnv() {
  const text = await readFile(ENV_FILE, 'utf8').catch(() => {
    throw new Error(`The local backend's settings are missing (${ENV_FILE}); start it with backend/scripts/local.sh start`);
  });
  const env = Object.fromEntries(
    text
      .split('\n')
      .filter((line) => line.includes('='))
      .map((line) => [line.slice(0, line.indexOf('=')), line.slice(line.indexOf('=') + 1).trim()]),
  );
  const health = await fetch(env.BACKEND_URL + '/auth/v1/health').catch((error) => error);
  if (!(health instanceof Response) || !health.ok) throw new Error(`The local backend at ${env.BACKEND_URL} does not answer`);
  return env;
}

export const uniqueEmail = (what) => `e2e-${what}-${Date.now()}-${Math.floor(Math.random() * 1e6)}@example.com`;

async function confirmationLink(backend, recipient) {
  for (let attempt = 0; attempt < 50; attempt++) {
    const url = `${backend.BACKEND_URL}/rest/v1/mail_outbox?recipient=eq.${encodeURIComponent(recipient)}&order=created_at.desc`;
    const response = await fetch(url, { headers: { apikey: backend.BACKEND_SERVICE_KEY, authorization: `Bearer ${backend.BACKEND_SERVICE_KEY}` } });
    assert.equal(response.status, 200, 'reading the outbox');
    for (const mail of await response.json()) {
      const link = (mail.text_body + ' ' + (mail.html_body ?? '')).match(/https?:\/\/[^\s"'<>]+\/auth\/v1\/verify\?[^\s"'<>]+/)?.[0];
      if (link && new URL(link.replaceAll('&amp;', '&')).searchParams.get('type') === 'signup') return link.replaceAll('&amp;', '&');
    }
    await new Promise((done) => setTimeout(done, 100));
  }
  throw new Error(`no confirmation mail for ${recipient}`);
}

/** Signs up `email` with `password` (and a full name), follows the confirmation link; answers the user id. */
export async function createConfirmedAccount(backend, { email, password, fullName }) {
  const signup = await fetch(`${backend.BACKEND_URL}/auth/v1/signup`, {
    method: 'POST',
    headers: { apikey: backend.BACKEND_PUBLIC_KEY, 'content-type': 'application/json' },
    body: JSON.stringify({ email, password, data: fullName ? { full_name: fullName } : {} }),
  });
  assert.equal(signup.status, 200, 'creating the account');
  const answer = await signup.json();
  const verify = await fetch(await confirmationLink(backend, email), { redirect: 'manual' });
  assert.equal(verify.status, 303, 'the confirmation link redirects');
  return answer.user?.id ?? answer.id;
}

/** Writes one row with the service key (test data the signed-in user could not write alone). */
export async function insertAsService(backend, table, row) {
  const now = new Date().toISOString();
  const response = await fetch(`${backend.BACKEND_URL}/rest/v1/${table}`, {
    method: 'POST',
    headers: { apikey: backend.BACKEND_SERVICE_KEY, authorization: `Bearer ${backend.BACKEND_SERVICE_KEY}`, 'content-type': 'application/json' },
    body: JSON.stringify({ created_at: now, updated_at: now, ...row }),
  });
  assert.ok(response.ok, `inserting into ${table}: ${response.status} ${await response.text()}`);
}

/** Changes one row (by id) with the service key, as an edit made elsewhere would. */
export async function updateAsService(backend, table, id, changes) {
  const response = await fetch(`${backend.BACKEND_URL}/rest/v1/${table}?id=eq.${encodeURIComponent(id)}`, {
    method: 'PATCH',
    headers: { apikey: backend.BACKEND_SERVICE_KEY, authorization: `Bearer ${backend.BACKEND_SERVICE_KEY}`, 'content-type': 'application/json' },
    body: JSON.stringify({ ...changes, updated_at: new Date().toISOString() }),
  });
  assert.ok(response.ok, `updating ${table}: ${response.status}`);
}

/** Rows at `path` (a table and its query) as the backend holds them, read with the service key. */
export async function serviceRows(backend, path) {
  const response = await fetch(`${backend.BACKEND_URL}/rest/v1/${path}`, {
    headers: { apikey: backend.BACKEND_SERVICE_KEY, authorization: `Bearer ${backend.BACKEND_SERVICE_KEY}` },
  });
  assert.equal(response.status, 200, `reading ${path}`);
  return response.json();
}

/**
 * Rows at `path` once `ready` accepts them: the store sends a page's writes shortly after the page makes them.
 * Fails, naming the path and the last rows read, when they never become ready: a step that waits for a write
 * must not pass on without it.
 */
export async function eventually(backend, path, ready = (rows) => rows.length > 0, attempts = 600) {
  let rows = [];
  for (let attempt = 0; attempt < attempts; attempt++) {
    rows = await serviceRows(backend, path);
    if (ready(rows)) return rows;
    await new Promise((done) => setTimeout(done, 100));
  }
  assert.fail(`the rows at ${path} never became ready; last read: ${JSON.stringify(rows).slice(0, 600)}`);
}
