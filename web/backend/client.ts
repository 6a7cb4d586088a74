// The one backend client of the front end. Every request goes through `backendFetch` (time-outs,
// the forced-offline switch, reachability); the session is persisted in protected storage only.
import { createClient, type Session } from '@supabase/supabase-js';
import { notSetUpText } from '../foundation/feedback/providerSetup';
import { settings } from '../foundation/settings';
import { backendFetch } from './backendFetch';
import { acceptsSessionFromLink } from './auth/flowState';
import { localDataOwner } from './auth/localDataOwner';
import { applyForcedOfflineAtStart, deviceReportsOnline, isForcedOffline } from './forceOffline';
import { protectedStorage } from './protectedStorage';
import { pushAuthListener } from './push/pushNotifications';
import { widgetGroupAuthListener } from './push/sharedAppGroup';

export { backendFetch } from './backendFetch';

/** Name under which the backend client keeps its session in protected storage. */
export const SESSION_STORAGE_KEY = 'tourvane-auth-session';
export const SESSION_REFRESH_MARGIN_MS = 60000;

// With the switch at "1" every test of the platform's online flag must agree from the start.
applyForcedOfflineAtStart();

// A refresh loop would only fail over and over while the developer simulates being offline.
const autoRefreshToken = !isForcedOffline();

// An unconfigured build (some unit tests) still gets a client; its address can never resolve.
const UNCONFIGURED_BACKEND_URL = 'http://backend-not-configured.invalid';
if (!settings.backendUrl) console.error('[Backend] backendUrl is not configured; backend requests will fail');

export const supabase = createClient(settings.backendUrl || UNCONFIGURED_BACKEND_URL, settings.backendPublicKey || 'unconfigured', {
  global: { fetch: backendFetch },
  // Our own fetch decides about time-outs and the queue replays writes; the client's retries would
  // only stretch a failing read past the time-out the offline paths rely on.
  db: { retry: false },
  auth: {
    storage: protectedStorage,
    storageKey: SESSION_STORAGE_KEY,
    persistSession: true,
    autoRefreshToken,
    // Only a link that carries a whole session (the password-reset e-mail) and ends a flow this browser
    // started signs the page in; the mail provider's OAuth callback brings its own `code` and must be
    // left alone.
    detectSessionInUrl: acceptsSessionFromLink,
  },
});

// Push registration and the widget group follow the signed-in user (both return at once off the mobile shell);
// push's backend is wired with the store (store/appClient.ts), as the profile's time zone is a record write.
supabase.auth.onAuthStateChange(pushAuthListener());
supabase.auth.onAuthStateChange(widgetGroupAuthListener());

export default supabase;

export const EDGE_FUNCTIONS_OFFLINE_MESSAGE = 'Offline — edge functions require internet';

export interface InvokeResult<T> {
  data: T | null;
  error: Error | null;
}

/** The JSON body of the reply a function's refusal carries (the client keeps it as `context`), or null. */
async function replyBody(error: unknown, onlyStatus?: number): Promise<{ error?: unknown; message?: unknown } | null> {
  const reply = (error as { context?: unknown } | null)?.context;
  if (!(reply instanceof Response) || reply.bodyUsed || (onlyStatus !== undefined && reply.status !== onlyStatus)) return null;
  return (await reply
    .clone()
    .json()
    .catch(() => null)) as { error?: unknown; message?: unknown } | null;
}

/** A refusal because the server has no setting for a service, as the sentence that says so; null otherwise. */
async function unsetServiceError(error: unknown): Promise<Error | null> {
  const body = await replyBody(error, 503);
  const text = typeof body?.error === 'string' ? notSetUpText(body.error) : null;
  return text ? new Error(text) : null;
}

/**
 * The reason a function's refusal gives in its reply body (`error`, else `message`; an unset service as the
 * sentence naming its setting); null when the body gives none.
 */
export async function functionRefusalText(error: unknown): Promise<string | null> {
  const body = await replyBody(error);
  const said = typeof body?.error === 'string' && body.error ? body.error : typeof body?.message === 'string' && body.message ? body.message : null;
  return said ? (notSetUpText(said) ?? said) : null;
}

/**
 * Edge-function call for pages: answers {data, error} and never throws; refuses at once when the
 * device reports no network instead of waiting for a request to fail.
 */
async function invokeFunction<T = unknown>(name: string, body: unknown = {}): Promise<InvokeResult<T>> {
  if (!deviceReportsOnline()) return { data: null, error: new Error(EDGE_FUNCTIONS_OFFLINE_MESSAGE) };
  try {
    const { data, error } = await supabase.functions.invoke(name, { body: body as Record<string, unknown> });
    if (error) {
      console.error('[Functions] Error invoking ' + name + ':', error);
      return { data: null, error: (await unsetServiceError(error)) ?? error };
    }
    return { data: data as T, error: null };
  } catch (error) {
    console.error('[Functions] Exception invoking ' + name + ':', error);
    return { data: null, error: error instanceof Error ? error : new Error(String(error)) };
  }
}

/** The `functions` key of `appClient`. */
export const functions = { invoke: invokeFunction };

/**
 * A session that will not expire within the next minute, or null. Offline the current session is
 * answered as it is, because a refresh could only fail.
 *
 * A session of another account than the one whose records the local store holds is no session for
 * the store's writes: between a new account's sign-in and the moment it has set the previous
 * account's unsent work aside, replaying that work under the new account's name must not happen.
 */
export async function ensureValidSession(): Promise<Session | null> {
  const session = await currentOrRefreshedSession();
  const owner = localDataOwner();
  if (session && owner && session.user?.id !== owner) {
    console.warn('[Auth] The session belongs to another account than the local data; waiting for sign-in to finish');
    return null;
  }
  return session;
}

async function currentOrRefreshedSession(): Promise<Session | null> {
  let session: Session | null = null;
  try {
    session = (await supabase.auth.getSession()).data.session;
  } catch (error) {
    console.warn('[Auth] Reading the current session failed:', error);
  }

  if (isForcedOffline() || !deviceReportsOnline()) return session;

  if (session) {
    const expiresAtMs = (session.expires_at ?? 0) * 1000;
    if (expiresAtMs > 0 && expiresAtMs - Date.now() < SESSION_REFRESH_MARGIN_MS) {
      try {
        const refreshed = (await supabase.auth.refreshSession()).data.session;
        if (refreshed) return refreshed;
      } catch (error) {
        console.warn('[Auth] Session refresh failed:', error);
      }
    }
    return session;
  }

  try {
    return (await supabase.auth.refreshSession()).data.session ?? null;
  } catch {
    return null;
  }
}
