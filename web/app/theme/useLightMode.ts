import { useEffect, useState } from 'react';
import { auth } from '../wiring/auth';
import { THEME_CHANGE_EVENT, resolveLightMode, storedLightMode, type ThemeChangeDetail } from './theme';

/**
 * The page's theme: the device's "light_mode" when set, else the signed-in user's profile value, else dark;
 * then every `themeChange` event.
 */
export function useLightMode(): boolean {
  const [lightMode, setLightModeState] = useState(() => resolveLightMode(storedLightMode(), undefined));

  useEffect(() => {
    let active = true;
    if (storedLightMode() === undefined) {
      auth
        .me()
        .then((user) => {
          if (active && storedLightMode() === undefined) setLightModeState(resolveLightMode(undefined, user.light_mode));
        })
        .catch(() => undefined);
    }
    const onThemeChange = (event: Event) => {
      const detail = (event as CustomEvent<ThemeChangeDetail>).detail;
      if (detail && typeof detail.lightMode === 'boolean') setLightModeState(detail.lightMode);
    };
    window.addEventListener(THEME_CHANGE_EVENT, onThemeChange);
    return () => {
      active = false;
      window.removeEventListener(THEME_CHANGE_EVENT, onThemeChange);
    };
  }, []);

  return lightMode;
}
