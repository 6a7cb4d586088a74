// Where the sign-in page continues once the visitor is signed in: a page of this application named in
// the landing address ("/landing?returnTo=%2Fjoin-team%3Ftoken%3D…"), never another site.

/** The landing address's query key that names the page to come back to. */
export const RETURN_TO_KEY = 'returnTo';

const PROBE_ORIGIN = 'http://tourvane.invalid';

/**
 * `path` when it is a path of this application (a leading "/", no scheme or host, no backslash, space or
 * control character), in its normalised form; otherwise null. The landing page itself is refused, so a
 * return never loops back to the sign-in form.
 */
export function safeReturnPath(path: string | null | undefined): string | null {
  if (!path || !path.startsWith('/') || path.startsWith('//')) return null;
  // eslint-disable-next-line no-control-regex
  if (/[\\\s\u0000-\u001f\u007f]/.test(path)) return null;
  let url: URL;
  try {
    url = new URL(path, PROBE_ORIGIN);
  } catch {
    return null;
  }
  if (url.origin !== PROBE_ORIGIN || url.pathname === '/landing') return null;
  return url.pathname + url.search + url.hash;
}

/** The landing page's address that returns to `path` after signing in (or the plain landing page). */
export function landingReturningTo(path: string): string {
  const safe = safeReturnPath(path);
  return safe ? `/landing?${RETURN_TO_KEY}=${encodeURIComponent(safe)}` : '/landing';
}
