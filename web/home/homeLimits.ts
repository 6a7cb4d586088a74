// Home's time limits. A phone (a phone browser or the mobile shell) on a weak network must not sit on the
// loading screen: it gives up sooner and counts the first synchronisation only when it answers within a window;
// it also keeps the local store's hydration state, which a slow device would otherwise rebuild on every visit.
// Everywhere the administrator check is bounded well inside the safety limit: it is a function call, which the
// request layer never times out, and right after the first sign-in of a run it competes with the first full
// synchronisation's requests. Unbounded on a computer, a slow answer kept the page loading until the safety limit
// gave up on a sign-in that had succeeded.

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
    : { safetyMs: 20_000, adminCheckMs: 8000, syncWindowMs: null, clearsHydration: true };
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
