// Dark by default; light per device ("light_mode" in local storage), with the profile's value as fallback.

export const LIGHT_MODE_KEY = 'light_mode';
export const THEME_CHANGE_EVENT = 'themeChange';
export const LIGHT_MODE_CLASS = 'light-mode';

export interface ThemeChangeDetail {
  lightMode: boolean;
}

/** The device's own choice: true, false, or undefined when it has none (or storage is blocked). */
export function storedLightMode(): boolean | undefined {
  try {
    const value = localStorage.getItem(LIGHT_MODE_KEY);
    if (value === null) return undefined;
    return value === 'true';
  } catch {
    return undefined;
  }
}

/** The device's choice wins over the profile's; with neither the theme is dark. */
export function resolveLightMode(stored: boolean | undefined, profileLightMode: unknown): boolean {
  if (stored !== undefined) return stored;
  return profileLightMode === true;
}

export function applyThemeClass(lightMode: boolean, root: HTMLElement = document.documentElement): void {
  root.classList.toggle(LIGHT_MODE_CLASS, lightMode);
}

/** The user switched the theme: remember it on this device, restyle, and tell every page. */
export function setLightMode(lightMode: boolean): void {
  try {
    localStorage.setItem(LIGHT_MODE_KEY, String(lightMode));
  } catch {
    // Blocked storage: the switch still applies for this page load.
  }
  applyThemeClass(lightMode);
  window.dispatchEvent(new CustomEvent<ThemeChangeDetail>(THEME_CHANGE_EVENT, { detail: { lightMode } }));
}
