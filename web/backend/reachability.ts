// Whether the backend can be reached now. Every answered request and every health probe feeds one
// verdict; frequent callers (each entity write, the sync pill's poll) answer from it without a
// request. A single failure never flips a reachable verdict: flaky networks drop single requests.
import { settings } from '../foundation/settings';
import { deviceReportsOnline, isForcedOffline } from './forceOffline';
import { backendSessionLost } from './sessionLost';

export const PROBE_TIMEOUT_MS = 3000;
export const REACHABLE_TRUST_MS = 30000;
export const UNREACHABLE_TRUST_MS = 5000;
const FAILURES_FOR_UNREACHABLE = 2;

interface Verdict {
  reachable: boolean;
  at: number;
}

type ReachabilityListener = (reachable: boolean) => void;

let verdict: Verdict | null = null;
let consecutiveFailures = 0;
let probeInFlight: Promise<boolean> | null = null;
const listeners = new Set<ReachabilityListener>();

function setVerdict(next: Verdict | null): void {
  const before = verdict?.reachable ?? null;
  verdict = next;
  const after = verdict?.reachable ?? null;
  if (after === null || after === before) return;
  for (const listener of listeners) {
    try {
      listener(after);
    } catch (error) {
      console.error('[Network] Reachability listener failed:', error);
    }
  }
}

/** Calls `listener` whenever the verdict turns reachable or unreachable; answers the unsubscribe. */
export function onReachabilityChange(listener: ReachabilityListener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** The last verdict: true, false, or null when none exists yet. */
export function getLastReachability(): boolean | null {
  return verdict ? verdict.reachable : null;
}

/** One observation of a request that was answered (ok) or failed for the network's sake. */
export function recordReachability(ok: boolean): void {
  if (ok) {
    consecutiveFailures = 0;
    setVerdict({ reachable: true, at: Date.now() });
    return;
  }
  consecutiveFailures += 1;
  if (consecutiveFailures >= FAILURES_FOR_UNREACHABLE) setVerdict({ reachable: false, at: Date.now() });
}

/** Whether the network lets us reach the backend (sign-in and the session check ask this). Synchronous and free. */
export function canReachBackendNetwork(): boolean {
  if (isForcedOffline()) return false;
  if (!deviceReportsOnline()) return false;
  return verdict === null || verdict.reachable;
}

/**
 * May we talk to the backend now for the user's data? Synchronous and free: it never sends a request. A user
 * signed in on this device without a backend session works as offline until signing in again.
 */
export function canReachNetwork(): boolean {
  return canReachBackendNetwork() && !backendSessionLost();
}

function healthAddress(): string {
  return `${settings.backendUrl}/auth/v1/health`;
}

/** One HEAD request to the health address through the platform fetch. Never throws. */
async function probe(): Promise<boolean> {
  if (!deviceReportsOnline()) return false;
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), PROBE_TIMEOUT_MS);
  try {
    const response = await fetch(healthAddress(), { method: 'HEAD', cache: 'no-store', signal: controller.signal });
    // A 4xx still proves that the backend is there.
    return response.ok || (response.status >= 200 && response.status < 500);
  } catch {
    return false;
  } finally {
    clearTimeout(timer);
  }
}

function verdictIsFresh(current: Verdict): boolean {
  const trust = current.reachable ? REACHABLE_TRUST_MS : UNREACHABLE_TRUST_MS;
  return Date.now() - current.at < trust;
}

async function runProbe(): Promise<boolean> {
  const ok = await probe();
  const now = Date.now();
  if (ok) {
    consecutiveFailures = 0;
    setVerdict({ reachable: true, at: now });
  } else {
    consecutiveFailures += 1;
    if (consecutiveFailures >= FAILURES_FOR_UNREACHABLE || !verdict?.reachable) {
      setVerdict({ reachable: false, at: now });
    } else {
      // Keep trusting the reachable verdict, but only for the short window, so the next caller probes soon.
      setVerdict({ reachable: true, at: now - REACHABLE_TRUST_MS + UNREACHABLE_TRUST_MS });
    }
  }
  return verdict?.reachable ?? false;
}

/** Answers the cached verdict while fresh, else probes; concurrent callers share one probe. */
export function checkBackendReachable({ force = false }: { force?: boolean } = {}): Promise<boolean> {
  if (!force && verdict && verdictIsFresh(verdict)) return Promise.resolve(verdict.reachable);
  if (probeInFlight) return probeInFlight;
  probeInFlight = runProbe().finally(() => {
    probeInFlight = null;
  });
  return probeInFlight;
}

function onOnline(): void {
  verdict = null;
  void checkBackendReachable({ force: true });
}

function onOffline(): void {
  recordReachability(false);
}

let windowListenersInstalled = false;

/** The platform's connectivity events: back online discards the verdict and probes at once. */
export function installReachabilityWindowListeners(): void {
  if (windowListenersInstalled || typeof window === 'undefined') return;
  window.addEventListener('online', onOnline);
  window.addEventListener('offline', onOffline);
  windowListenersInstalled = true;
}

installReachabilityWindowListeners();

/** Forgets every verdict, counter and listener (tests start from a clean page). */
export function resetReachabilityForTests(): void {
  verdict = null;
  consecutiveFailures = 0;
  probeInFlight = null;
  listeners.clear();
}
