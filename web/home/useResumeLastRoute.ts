import { useEffect } from 'react';
import { useNavigate } from 'react-router';
import { routeToResume } from '../app/layout/lastRoute';
import { preferencesPlugin } from '../foundation/native/preferencesPlugin';
import { isNativeMobile } from '../foundation/platform';

/**
 * Inside the native mobile shell, the first mount of home in a window session opens the page the user was on
 * when the application last ran (kept by the frame). Elsewhere it does nothing.
 */
export function useResumeLastRoute(): void {
  const navigate = useNavigate();
  useEffect(() => {
    if (!isNativeMobile()) return;
    const preferences = preferencesPlugin();
    if (!preferences) return;
    let current = true;
    void routeToResume(preferences, sessionStorage, localStorage).then((route) => {
      if (current && route) void navigate(route, { replace: true });
    });
    return () => {
      current = false;
    };
  }, [navigate]);
}
