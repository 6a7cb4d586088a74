import { useEffect, useState } from 'react';
import { useLocation } from 'react-router';
import { ARTIST_MEMBERSHIP_CHANGED_EVENT } from './membershipChannel';
import type { FrameServices } from './frameTypes';

/**
 * Whether the signed-in user owns an artist, so that the header leads them back to Artist Management.
 * Asked again on every page change (an artist created a moment ago counts at once) and when a membership
 * changes. `services` is null while the wiring loads; `email` is the signed-in user's.
 */
export function useManagesArtist(services: FrameServices | null, email: string | null | undefined): boolean {
  const [manages, setManages] = useState(false);
  const { pathname } = useLocation();
  const [changes, setChanges] = useState(0);

  useEffect(() => {
    const onChange = () => setChanges((count) => count + 1);
    window.addEventListener(ARTIST_MEMBERSHIP_CHANGED_EVENT, onChange);
    return () => window.removeEventListener(ARTIST_MEMBERSHIP_CHANGED_EVENT, onChange);
  }, []);

  useEffect(() => {
    if (!services || !email) return;
    let active = true;
    services
      .ownsAnArtist(email)
      .then((owns) => {
        if (active) setManages(owns);
      })
      .catch((error: unknown) => console.warn('[Layout] Could not tell whether the user owns an artist:', error));
    return () => {
      active = false;
    };
  }, [services, email, pathname, changes]);

  return manages;
}
