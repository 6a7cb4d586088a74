// Shared helpers of the feature tests: clients of the running local backend
// made with the real supabase-js, fresh users confirmed through the mail
// outbox, and unique ids so runs never collide.
import { createRequire } from 'node:module';
import { createHmac, randomUUID } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

const root = process.env.TOURVANE_ROOT ?? path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../../..');
const require = createRequire(path.join(root, 'web/node_modules/'));
const { createClient } = require('@supabase/supabase-js');

const env = Object.fromEntries(
  fs.readFileSync(path.join(root, '.local/backend.env'), 'utf8').trim().split('\n').map((line) => {
    const at = line.indexOf('=');
    return [line.slice(0, at), line.slice(at + 1)];
  }),
);

// TOURVANE_BACKEND_URL points the tests at another server on the same database (the sanitized build).
export const backendUrl = process.env.TOURVANE_BACKEND_URL ?? env.BACKEND_URL;
export const publicKey = env.BACKEND_PUBLIC_KEY;
export const serviceKey = env.BACKEND_SERVICE_KEY;

const clientOptions = {
  auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
  // Node 20 has no global WebSocket; realtime is not used by these tests.
  realtime: { transport: globalThis.WebSocket ?? class {} },
};

export const anonClient = () => createClient(backendUrl, publicKey, clientOptions);
export const serviceClient = () => createClient(backendUrl, serviceKey, clientOptions);
// A public client of the code-exchange sign-in flow: e-mail links end at the redirect with a code that
// this client exchanges with the verifier it keeps in `storage` (a Map, shared with the caller).
export const codeFlowClient = (storage = new Map()) => createClient(backendUrl, publicKey, {
  ...clientOptions,
  auth: {
    ...clientOptions.auth,
    flowType: 'pkce',
    persistSession: true,
    storage: { getItem: (key) => storage.get(key) ?? null, setItem: (key, value) => { storage.set(key, value); }, removeItem: (key) => { storage.delete(key); } },
  },
});
// A public client that sends extra headers with every request.
export const anonClientWithHeaders = (headers) => createClient(backendUrl, publicKey, { ...clientOptions, global: { headers } });

// Record ids are UUIDs (the database refuses anything else); the prefix only names the caller's intent.
export const uid = (_prefix = 't') => randomUUID();
export const uniqueEmail = (tag = 'user') => `${tag}-${Date.now()}-${randomUUID().slice(0, 8)}@Example.test`;

// Signs a token with the local secret (tests only: forging expired or odd tokens).
export function signToken(claims) {
  const secret = fs.readFileSync(path.join(root, '.local/backend/jwt_secret'), 'utf8').trim();
  const b64 = (o) => Buffer.from(JSON.stringify(o)).toString('base64url');
  const input = `${b64({ alg: 'HS256', typ: 'JWT' })}.${b64(claims)}`;
  return `${input}.${createHmac('sha256', secret).update(input).digest('base64url')}`;
}

// The newest outbox mail to an address.
export async function latestMail(email) {
  const { data, error } = await serviceClient()
    .from('mail_outbox').select('*').eq('recipient', email.toLowerCase()).order('created_at', { ascending: false }).limit(1);
  if (error) throw new Error(`outbox read failed: ${error.message}`);
  return data[0];
}

export const linkIn = (mail) => mail.text_body.match(/https?:\/\/\S+/)[0];

// Follows an e-mail link without following the redirect; answers the fragment's values.
export async function openLink(link) {
  const response = await fetch(link, { redirect: 'manual' });
  const location = response.headers.get('location') ?? '';
  const fragment = new URLSearchParams(location.split('#')[1] ?? '');
  return { status: response.status, location, fragment };
}

// A confirmed, signed-in user with their own client.
export async function signedInUser(tag = 'user') {
  const email = uniqueEmail(tag);
  const password = `pw-${randomUUID()}`;
  const client = anonClient();
  const signup = await client.auth.signUp({ email, password });
  if (signup.error) throw signup.error;
  await openLink(linkIn(await latestMail(email)));
  const signin = await client.auth.signInWithPassword({ email, password });
  if (signin.error) throw signin.error;
  return { client, email: email.toLowerCase(), password, id: signin.data.user.id, session: signin.data.session };
}

export const iso = (date) => date.toISOString();

// The data of a supabase-js answer; throws with `what` and the message on an error.
export async function must(promise, what) {
  const { data, error } = await promise;
  if (error) throw new Error(`${what}: ${error.message}`);
  return data;
}

// A membership as the product makes one: the manager invites the person's e-mail and the person claims
// the invitation with their own account. `row` is the membership without its user (artist_members or
// tour_members); answers the claimed row's id.
export async function joinByInvitation(manager, person, table, row) {
  await must(manager.client.from(table).insert({ ...row, invited_email: person.email }), `${table} invitation`);
  const claimed = await must(person.client.from(table).update({ user_id: person.id, invited_email: null })
    .eq('id', row.id).select('id'), `${table} claim`);
  if (claimed.length !== 1) throw new Error(`${table} claim: ${claimed.length} rows claimed`);
  return row.id;
}
