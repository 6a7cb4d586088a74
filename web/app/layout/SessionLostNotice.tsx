// The frame's word that the signed-in user has no backend session: what the pages show is this device's copy
// and changes wait here until the user signs in again.
import { useSyncExternalStore } from 'react';
import { Link } from 'react-router';
import { backendSessionLost, onBackendSessionLostChange } from '../../backend/sessionLost';

/** The address of the sign-in page that does not send a signed-in user straight back home. */
export const SIGN_IN_AGAIN_PATH = '/landing?again=1';

const subscribe = (changed: () => void) => onBackendSessionLostChange(changed);

export function SessionLostNotice() {
  const lost = useSyncExternalStore(subscribe, backendSessionLost);
  if (!lost) return null;
  return (
    <div
      role="status"
      className="mx-auto mt-3 flex max-w-6xl flex-wrap items-center gap-x-3 gap-y-1 rounded-lg border border-amber-500/40 bg-amber-500/10 px-4 py-2 text-sm text-foreground"
    >
      <span className="font-medium">Sign in again to sync.</span>
      <span className="text-muted-foreground">You are seeing this device&apos;s copy; your changes wait here until you sign in.</span>
      <Link to={SIGN_IN_AGAIN_PATH} className="font-medium text-primary hover:underline">
        Sign in again
      </Link>
    </div>
  );
}
