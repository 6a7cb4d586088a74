// Signed in on this device without a backend session: the session's tokens did not survive the page load
// (a plain browser keeps them in memory only) or the backend no longer knows them. Until the user signs in
// again, pages read the device's copy only, as offline, and no data request goes out under the public key
// alone: its answer would be what an anonymous visitor may see, shown as the user's own data.
type Listener = (lost: boolean) => void;
/** true: a backend session exists; false: none can be had; null: not known. */
type SessionCheck = () => Promise<boolean | null>;

let lost = false;
let userPagesOpen = 0;
let sessionCheck: SessionCheck | null = null;
const listeners = new Set<Listener>();

export const SESSION_LOST_MESSAGE = 'Sign in again to sync: this device holds no backend session';

/** Whether the user signed in on this device is without a backend session. */
export function backendSessionLost(): boolean {
  return lost;
}

/** Set by the session check when no session can be had; cleared by a sign-in or a restored session. */
export function setBackendSessionLost(next: boolean): void {
  if (next === lost) return;
  lost = next;
  if (next) console.warn('[Auth] No backend session for the signed-in user: reading the device copy until the next sign-in');
  for (const listener of listeners) {
    try {
      listener(next);
    } catch (error) {
      console.error('[Auth] Session listener failed:', error);
    }
  }
}

/** Calls `listener` on every change; answers the unsubscribe. */
export function onBackendSessionLostChange(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** The session check that anonymous data requests of the user's pages wait for (the auth layer registers it). */
export function registerSessionCheck(check: SessionCheck): void {
  sessionCheck = check;
}

/**
 * Marks the signed-in pages (the frame) as shown; answers the unmark. Public pages (the directory, the advance
 * form) are answered anonymously as they should be; the user's pages never are.
 */
export function markUserPagesOpen(): () => void {
  userPagesOpen += 1;
  return () => {
    userPagesOpen -= 1;
  };
}

/**
 * Whether a data request without a user's token may go out: always for the public pages; for the user's pages
 * only while a session is not known to be missing (the check runs first when the answer is not known yet).
 */
export async function mayAskAnonymously(): Promise<boolean> {
  if (userPagesOpen === 0) return true;
  if (lost) return false;
  const verdict = sessionCheck ? await sessionCheck().catch(() => null) : null;
  return verdict !== false && !lost;
}
