import { useEffect, useRef, useState } from 'react';
import { LAST_MESSAGE_CHECK_KEY, USER_CACHE_KEY, forget, markMessageCheck, messageCheckDue, readUserCache, storeUnreadCount, storedUnreadCount } from './frameSession';
import { countUnread, loadFrameIdentity } from './frameIdentity';
import type { FrameServices, FrameUser } from './frameTypes';
import { applyFrameTheme } from './frameTheme';
import { resolveLightMode, storedLightMode } from '../theme/theme';

export const UNREAD_POLL_MS = 60_000;

export interface FrameState {
  user: FrameUser | null;
  isAdmin: boolean;
  isTeamOwner: boolean;
  isDirectoryAdmin: boolean;
  unreadCount: number;
  /** False while the signed-in user is still being read: the header's place is kept, not yet known to be empty. */
  settled: boolean;
}

const EMPTY: FrameState = { user: null, isAdmin: false, isTeamOwner: false, isDirectoryAdmin: false, unreadCount: 0, settled: false };

/**
 * Who is signed in and what the header shows for them. `services` is null while the wiring loads.
 * Opens once per mount; polls the unread support messages every 60 seconds while mounted.
 */
export function useFrameIdentity(services: FrameServices | null, onLightMode: (lightMode: boolean) => void): FrameState {
  const [state, setState] = useState<FrameState>(EMPTY);
  // The poll reads the newest identity without restarting its timer.
  const latest = useRef(state);
  latest.current = state;

  useEffect(() => {
    if (!services) return;
    let active = true;
    const update = (changes: Partial<FrameState>) => {
      if (active) setState((previous) => ({ ...previous, ...changes }));
    };
    const askDirectoryAdmin = (email: string | null | undefined) => {
      services
        .isSuperAdminAsync(email)
        .then((isDirectoryAdmin) => update({ isDirectoryAdmin }))
        .catch(() => undefined);
    };

    const open = async () => {
      const startedAt = Date.now();
      try {
        const identity = readUserCache(startedAt) ?? (await loadFrameIdentity(services, startedAt));
        if (!active) return;
        update({ user: identity.user, isAdmin: identity.isAdmin, isTeamOwner: identity.isTeamOwner, settled: true });
        askDirectoryAdmin(identity.user.email);

        const stored = storedLightMode();
        if (stored !== undefined || typeof identity.user.light_mode === 'boolean') {
          const lightMode = resolveLightMode(stored, identity.user.light_mode);
          applyFrameTheme(lightMode);
          onLightMode(lightMode);
        }

        const now = Date.now();
        if (messageCheckDue(now)) {
          const unreadCount = await countUnread(services, identity.user, identity.isAdmin);
          markMessageCheck(now);
          update({ unreadCount });
        } else {
          const stored = storedUnreadCount();
          if (stored !== null) update({ unreadCount: stored });
        }
      } catch (error) {
        console.warn('[Layout] Could not load the signed-in user:', error instanceof Error ? error.message : String(error));
        update({ settled: true });
        const stored = storedLightMode();
        if (stored !== undefined) applyFrameTheme(stored);
        forget(USER_CACHE_KEY, LAST_MESSAGE_CHECK_KEY);
      }
    };
    void open();

    const poll = window.setInterval(() => {
      void (async () => {
        try {
          const snapshot = latest.current;
          const user = snapshot.user ?? (await services.me());
          const isAdmin = snapshot.isAdmin;
          const unreadCount = await countUnread(services, user, isAdmin);
          storeUnreadCount(unreadCount);
          update({ unreadCount });
        } catch {
          // The count stays as it was.
        }
      })();
    }, UNREAD_POLL_MS);

    return () => {
      active = false;
      window.clearInterval(poll);
    };
    // onLightMode is a state setter of the frame and never changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [services]);

  return state;
}
