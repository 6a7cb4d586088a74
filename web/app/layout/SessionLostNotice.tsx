// The frame's word that the signed-in user has no backend session: what the pages show is this device's copy
// and changes wait here until the user signs in again.
import { useSyncExternalStore } from 'react';
import { Link, useLocation } from 'react-router';
import { backendSessionLost, onBackendSessionLostChange } from '../../backend/sessionLost';
import { RETURN_TO_KEY, safeReturnPath } from '../navigation/returnPath';

/**
 * The address of the sign-in page that does not send a signed-in user straight back home (`again`), and returns
 * to `here` (the page the user was on) once they are signed in.
 */
export function signInAgainPath(here: string): string {
  const back = safeReturnPath(here);
  return '/landing?again=1' + (back ? '&' + RETURN_TO_KEY + '=' + encodeURIComponent(back) : '');
}

const subscribe = (changed: () => void) => onBackendSessionLostChange(changed);

export function SessionLostNotice() {
  const lost = useSyncExternalStore(subscribe, backendSessionLost);
  const { pathname, search, hash } = useLocation();
  if (!lost) return null;
  return (
    <div
      role="status"
      className="mx-auto mt-3 flex max-w-6xl flex-wrap items-center gap-x-3 gap-y-1 rounded-lg border border-amber-500/40 bg-amber-500/10 px-4 py-2 text-sm text-foreground"
    >
      <span className="font-medium">Sign in again to sync.</span>
      <span className="text-muted-foreground">You are seeing this device&apos;s copy; your changes wait here until you sign in.</span>
      <Link to={signInAgainPath(pathname + search + hash)} className="font-medium text-primary hover:underline">
        Sign in again
      </Link>
    </div>
  );
}
