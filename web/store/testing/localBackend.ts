// Test support for integration tests: the running local backend (real server and PostgreSQL).
// A missing environment file or a silent server fails the test run; it never skips.
import { existsSync, readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import Dexie from 'dexie';
import { afterAll, beforeEach, vi } from 'vitest';
import { BROWSER_DATABASE } from '../browserDatabase';

export interface LocalBackend {
  url: string;
  publicKey: string;
}

export function localBackendEnvPath(): string {
  return process.env.TOURVANE_BACKEND_ENV ?? resolve(import.meta.dirname, '../../../.local/backend.env');
}

export function readLocalBackend(): LocalBackend {
  const path = localBackendEnvPath();
  if (!existsSync(path)) throw new Error(`The local backend's settings file ${path} is missing: start it with backend/scripts/local.sh start`);
  const values = Object.fromEntries(
    readFileSync(path, 'utf8')
      .split('\n')
      .map((line) => line.trim())
      .filter((line) => line && !line.startsWith('#') && line.includes('='))
      .map((line) => [line.slice(0, line.indexOf('=')), line.slice(line.indexOf('=') + 1)]),
  );
  if (!values.BACKEND_URL || !values.BACKEND_PUBLIC_KEY) throw new Error(`${path} lacks BACKEND_URL or BACKEND_PUBLIC_KEY`);
  return { url: values.BACKEND_URL.replace(/\/+$/, ''), publicKey: values.BACKEND_PUBLIC_KEY };
}

/** Points the front end's deployment settings at the local backend; import front-end modules afterwards. */
export function useLocalBackend(): Promise<LocalBackend> {
  return pointSettingsAtLocalBackend();
}

async function pointSettingsAtLocalBackend(): Promise<LocalBackend> {
  const backend = readLocalBackend();
  const health = await fetch(`${backend.url}/auth/v1/health`, { signal: AbortSignal.timeout(5000) });
  if (!health.ok) throw new Error(`The local backend answered its health check with ${health.status}`);
  vi.stubEnv('TOURVANE_BACKEND_URL', backend.url);
  vi.stubEnv('TOURVANE_BACKEND_PUBLIC_KEY', backend.publicKey);
  vi.stubEnv('TOURVANE_PRODUCT_SITE_URL', backend.url);
  vi.resetModules();
  return backend;
}

export interface TestAccount {
  email: string;
  password: string;
}

/** An account no earlier run has used (so each run signs a new one up), with the integration tests' password. */
export function newTestAccount(prefix: string): TestAccount {
  return { email: `${prefix}-${Date.now()}-${Math.floor(Math.random() * 1e6)}@tourvane.test`, password: 'Integration-pass-123' };
}

/**
 * Quiets the client's one-line-per-event logging, points the settings at the local backend, starts from an
 * empty browser store and local storage, and signs `account` up, confirmed; import front-end modules afterwards.
 */
export async function startOnLocalBackendWithNewAccount(account: TestAccount): Promise<LocalBackend> {
  for (const method of ['log', 'info'] as const) vi.spyOn(console, method).mockImplementation(() => {});
  const backend = await pointSettingsAtLocalBackend();
  await Dexie.delete(BROWSER_DATABASE);
  window.localStorage.clear();
  await createConfirmedAccount(backend, account.email, account.password);
  return backend;
}

/** The local backend's service key, for reads and writes past row-level security (such as the mail outbox). */
export function localBackendServiceKey(): string {
  const line = readFileSync(localBackendEnvPath(), 'utf8')
    .split('\n')
    .find((entry) => entry.startsWith('BACKEND_SERVICE_KEY='));
  const key = line?.slice('BACKEND_SERVICE_KEY='.length).trim();
  if (!key) throw new Error(`${localBackendEnvPath()} lacks BACKEND_SERVICE_KEY`);
  return key;
}

/** The text of the newest mail in the backend's outbox for an address, read with the service key. */
export async function latestOutboxMail(backend: LocalBackend, recipient: string): Promise<string | null> {
  const key = localBackendServiceKey();
  const query = new URLSearchParams({
    select: 'text_body',
    recipient: `eq.${recipient.toLowerCase()}`,
    order: 'created_at.desc',
    limit: '1',
  });
  const answer = await fetch(`${backend.url}/rest/v1/mail_outbox?${query}`, {
    headers: { apikey: key, Authorization: `Bearer ${key}` },
  });
  if (!answer.ok) throw new Error(`Reading the outbox failed: ${answer.status} ${await answer.text()}`);
  const rows = (await answer.json()) as Array<{ text_body: string }>;
  return rows[0]?.text_body ?? null;
}

/** Signs a new account up through the backend and confirms it by following the mailed link. */
export async function createConfirmedAccount(backend: LocalBackend, email: string, password: string): Promise<void> {
  const signUp = await fetch(`${backend.url}/auth/v1/signup`, {
    method: 'POST',
    headers: { apikey: backend.publicKey, 'Content-Type': 'application/json' },
    body: JSON.stringify({ email, password }),
  });
  if (!signUp.ok) throw new Error(`Sign-up failed: ${signUp.status} ${await signUp.text()}`);
  const body = await signUp.json();
  if (body.access_token) return; // the backend confirms on creation
  const mail = await latestOutboxMail(backend, email);
  const link = mail?.match(/https?:\/\/\S+\/auth\/v1\/verify\?\S+/)?.[0];
  if (!link) throw new Error(`No confirmation link was mailed to ${email}`);
  const confirm = await fetch(link, { redirect: 'manual' });
  if (confirm.status >= 400) throw new Error(`Confirming ${email} failed: ${confirm.status}`);
}

/**
 * Runs `setUp` once, on the first test's call, and makes every test of the file await it, so that a
 * missing or silent backend fails each test instead of skipping them. Stubs, spies and local storage
 * are put back after the file.
 */
export function setUpOnceForEveryTest(setUp: () => Promise<void>, timeoutMs = 30000): void {
  let done: Promise<void> | null = null;
  beforeEach(() => (done ??= setUp()), timeoutMs);
  afterAll(() => {
    vi.unstubAllEnvs();
    vi.restoreAllMocks();
    window.localStorage.clear();
  });
}
