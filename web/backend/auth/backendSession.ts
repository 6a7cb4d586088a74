// Whether a backend session can be had while the backend is reachable. The cached user alone must not
// count as signed in then: without a session every write would wait in the queue and nothing would
// tell the user. The answer is worked out once per start and again after each reachability change;
// the usual path is local (the client's stored session), the network is asked only when the session
// has to be re-established from the tokens kept beside the cached session.
import { isAuthRetryableFetchError } from '@supabase/supabase-js';
import { supabase } from '../client';
import { canReachBackendNetwork, onReachabilityChange } from '../reachability';
import { registerSessionCheck, setBackendSessionLost } from '../sessionLost';
import { readCachedSessionTokens } from './sessionCache';
import { raceTimeout } from './timeout';

export const SESSION_CHECK_TIMEOUT_MS = 5000;

/**
 * Set in session storage (no token, only a flag) once this run had a backend session. Where tokens
 * are kept in memory only (a browser, or a desktop without a reachable credential store) they do not
 * survive a page load; a session that vanished across a reload within the same run is then no reason
 * to send the user back to sign-in, or the reload after signing in would loop.
 */
export const SESSION_SEEN_THIS_RUN_KEY = 'tvn_backend_session_seen';

export type SessionRestore = 'restored' | 'none' | 'unreachable';

/** true: a session exists; false: none can be had; null: not known (offline, or the backend did not answer). */
export type SessionVerdict = boolean | null;

let verdict: SessionVerdict = null;
let inFlight: Promise<SessionVerdict> | null = null;
let generation = 0;
let stopListening: (() => void) | null = null;

function rememberSessionSeen(): void {
  try {
    window.sessionStorage.setItem(SESSION_SEEN_THIS_RUN_KEY, '1');
  } catch {
    // Blocked storage: a reload in memory-only mode then asks for sign-in again.
  }
}

function sessionSeenThisRun(): boolean {
  try {
    return window.sessionStorage.getItem(SESSION_SEEN_THIS_RUN_KEY) === '1';
  } catch {
    return false;
  }
}

function setVerdict(next: SessionVerdict): void {
  verdict = next;
  if (next === true) {
    rememberSessionSeen();
    setBackendSessionLost(false);
  }
}

function listenForReachability(): void {
  if (stopListening) return;
  // Losing the backend starts the question afresh for when it returns. The first answered request
  // of a start also turns the verdict reachable; that is no change worth checking again for.
  stopListening = onReachabilityChange((reachable) => {
    if (!reachable) forgetBackendSessionVerdict();
  });
}

/** Re-establishes a backend session from the tokens kept beside the cached session. Never throws. */
export async function restoreSessionFromTokens(): Promise<SessionRestore> {
  try {
    const tokens = await readCachedSessionTokens();
    if (!tokens) return 'none';
    const { data, error } = await supabase.auth.setSession(tokens);
    if (!error && data.session) {
      setVerdict(true);
      return 'restored';
    }
    return error && isAuthRetryableFetchError(error) ? 'unreachable' : 'none';
  } catch {
    return 'unreachable';
  }
}

async function findSession(): Promise<SessionVerdict> {
  if (!canReachBackendNetwork()) return null;
  // The client's own session; an expired one is refreshed by the client here.
  const { data, error } = await supabase.auth.getSession();
  if (data.session) return true;
  if (error && isAuthRetryableFetchError(error)) return null;
  const restored = await restoreSessionFromTokens();
  if (restored === 'restored') return true;
  if (restored === 'unreachable' || !canReachBackendNetwork()) return null;
  if (sessionSeenThisRun()) {
    console.warn('[Auth] Session tokens did not survive the page load (memory-only storage); keeping the cached user for this run');
    // The pages go on from the device's copy; nothing is asked for the user under the public key alone.
    setBackendSessionLost(true);
    return null;
  }
  console.warn('[Auth] No backend session could be restored; the user must sign in again');
  return false;
}

/**
 * The verdict for this start and reachability: answered from memory once known, else worked out
 * (concurrent callers share one check). Offline it answers null without asking anything.
 */
export function checkBackendSession(): Promise<SessionVerdict> {
  listenForReachability();
  if (verdict !== null) return Promise.resolve(verdict);
  if (!canReachBackendNetwork()) return Promise.resolve(null);
  if (inFlight) return inFlight;
  const started = generation;
  inFlight = raceTimeout(findSession(), SESSION_CHECK_TIMEOUT_MS, 'session check timeout')
    .catch((): SessionVerdict => null)
    .then((found) => {
      // A sign-in, sign-out or reachability change while checking makes this answer stale.
      if (started === generation) setVerdict(found);
      return found;
    })
    .finally(() => {
      if (started === generation) inFlight = null;
    });
  return inFlight;
}

registerSessionCheck(checkBackendSession);

/** Told by sign-in (a session now exists) and sign-out (the next check starts afresh). */
export function noteBackendSession(present: boolean): void {
  generation += 1;
  inFlight = null;
  setVerdict(present ? true : null);
  // Signed out, nobody's data is on screen: anonymous answers are what the visitor may see.
  if (!present) setBackendSessionLost(false);
}

/** Drops the verdict, so the next caller checks again. */
export function forgetBackendSessionVerdict(): void {
  generation += 1;
  inFlight = null;
  verdict = null;
}

/** A fresh start (tests). */
export function resetBackendSessionForTests(): void {
  forgetBackendSessionVerdict();
  setBackendSessionLost(false);
  stopListening?.();
  stopListening = null;
}
