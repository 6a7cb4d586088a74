// The fetch that the backend client uses for every HTTP request: it applies the request time-out,
// the developer's forced-offline switch, and feeds each outcome into the reachability verdict.
import { CAPTIVE_PORTAL_HANG_MS, CAPTIVE_PORTAL_MESSAGE, FORCED_OFFLINE_MESSAGE, forceOfflineMode } from './forceOffline';
import { settings } from '../foundation/settings';
import { recordReachability } from './reachability';
import { SESSION_LOST_MESSAGE, mayAskAnonymously } from './sessionLost';

export const REQUEST_TIMEOUT_MS = 8000;
export const NETWORK_TIMEOUT_MESSAGE = 'Network timeout';

function abortError(message: string): DOMException {
  return new DOMException(message, 'AbortError');
}

function isAbortError(error: unknown): boolean {
  return typeof error === 'object' && error !== null && (error as { name?: unknown }).name === 'AbortError';
}

function addressOf(input: RequestInfo | URL): string {
  if (typeof input === 'string') return input;
  if (input instanceof URL) return input.href;
  return input.url;
}

/** Storage transfers and edge functions may legitimately run long; they get no time-out of ours. */
function isLongRunning(address: string): boolean {
  return address.includes('/storage/v1/') || address.includes('/functions/v1/');
}

/** Data, files and functions; the auth service (sign-in among it) is never held back. */
function isDataRequest(address: string): boolean {
  return address.includes('/rest/v1/') || isLongRunning(address);
}

/** A request that carries no user's token: the backend answers it as it answers an anonymous visitor. */
function carriesNoUserToken(input: RequestInfo | URL, init?: RequestInit): boolean {
  const headers = new Headers(init?.headers ?? (input instanceof Request ? input.headers : undefined));
  const token = (headers.get('authorization') ?? '').replace(/^Bearer\s*/i, '').trim();
  return token === '' || token === settings.backendPublicKey;
}

export async function backendFetch(input: RequestInfo | URL, init?: RequestInit): Promise<Response> {
  const mode = forceOfflineMode();
  if (mode === 'offline') throw new TypeError(FORCED_OFFLINE_MESSAGE);
  if (mode === 'captive-portal') {
    await new Promise((resolve) => setTimeout(resolve, CAPTIVE_PORTAL_HANG_MS));
    throw abortError(CAPTIVE_PORTAL_MESSAGE);
  }

  const address = addressOf(input);
  // The signed-in user's data is never asked for anonymously: the answer would look like theirs.
  if (isDataRequest(address) && carriesNoUserToken(input, init) && !(await mayAskAnonymously())) throw new TypeError(SESSION_LOST_MESSAGE);
  if (isLongRunning(address)) {
    const response = await fetch(input, init);
    recordReachability(true);
    return response;
  }

  const controller = new AbortController();
  const callerSignal = init?.signal ?? (input instanceof Request ? input.signal : undefined);
  const onCallerAbort = () => controller.abort(callerSignal?.reason);
  if (callerSignal) {
    if (callerSignal.aborted) controller.abort(callerSignal.reason);
    else callerSignal.addEventListener('abort', onCallerAbort, { once: true });
  }
  const timer = setTimeout(() => controller.abort(abortError(NETWORK_TIMEOUT_MESSAGE)), REQUEST_TIMEOUT_MS);

  try {
    const response = await fetch(input, { ...init, signal: controller.signal });
    recordReachability(true);
    return response;
  } catch (error) {
    const causedByCaller = callerSignal?.aborted === true;
    if (isAbortError(error) && !causedByCaller) recordReachability(false);
    throw error;
  } finally {
    clearTimeout(timer);
    callerSignal?.removeEventListener('abort', onCallerAbort);
  }
}
