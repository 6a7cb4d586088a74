// Home's time limits. A phone (a phone browser or the mobile shell) on a weak network must not sit on the
// loading screen: it gives up sooner, bounds the administrator check, and counts the first synchronisation only
// when it answers within a window; it also keeps the local store's hydration state, which a slow device would
// otherwise rebuild on every visit.

export interface HomeLimits {
  /** After this long the page stops loading whatever is still pending. */
  safetyMs: number;
  /** The administrator check gives up after this long (no bound: null). */
  adminCheckMs: number | null;
  /** The session's first synchronisation counts only if it answers within this window (no bound: null). */
  syncWindowMs: number | null;
  /** Whether the hydration state of the tables home reads is cleared before reading them. */
  clearsHydration: boolean;
}

export function homeLimits(mobile: boolean): HomeLimits {
  return mobile
    ? { safetyMs: 8000, adminCheckMs: 5000, syncWindowMs: 30_000, clearsHydration: false }
    : { safetyMs: 20_000, adminCheckMs: null, syncWindowMs: null, clearsHydration: true };
}

/** The promise's answer, or a rejection once `ms` have passed first (no bound: the promise itself). */
export function within<T>(promise: Promise<T>, ms: number | null, what: string): Promise<T> {
  if (ms === null) return promise;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(what + ' took longer than ' + ms + ' ms')), ms);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}
