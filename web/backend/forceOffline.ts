// The developer switch "tvn_force_offline" in local storage: "1" makes the front end behave as if
// the device were offline, "2" simulates a captive portal (requests hang, then fail). It is read on
// every request, so it can be flipped in the developer tools without a reload.

export type ForceOfflineMode = 'off' | 'offline' | 'captive-portal';

export const FORCE_OFFLINE_KEY = 'tvn_force_offline';
export const FORCED_OFFLINE_MESSAGE = 'Forced offline (tvn_force_offline=1)';
export const CAPTIVE_PORTAL_MESSAGE = 'Forced offline captive-portal simulation';
export const CAPTIVE_PORTAL_HANG_MS = 8000;

export function forceOfflineMode(): ForceOfflineMode {
  try {
    const value = window.localStorage.getItem(FORCE_OFFLINE_KEY);
    if (value === '1') return 'offline';
    if (value === '2') return 'captive-portal';
  } catch {
    // Blocked storage: the switch counts as off.
  }
  return 'off';
}

export function isForcedOffline(): boolean {
  return forceOfflineMode() !== 'off';
}

/** The platform's online flag, as every part of the front end should read it. */
export function deviceReportsOnline(): boolean {
  return typeof navigator === 'undefined' || navigator.onLine !== false;
}

let onlineFlagOverridden = false;

/**
 * With the switch at "1" at start, the platform's online flag reports false from then on and a
 * window "offline" event fires on the next tick, so that every test of `navigator.onLine` agrees.
 * Safe to call more than once.
 */
export function applyForcedOfflineAtStart(): void {
  if (onlineFlagOverridden || forceOfflineMode() !== 'offline' || typeof navigator === 'undefined') return;
  try {
    Object.defineProperty(navigator, 'onLine', { configurable: true, get: () => false });
    onlineFlagOverridden = true;
  } catch (error) {
    console.warn('[Network] Could not override navigator.onLine for the forced-offline switch:', error);
    return;
  }
  setTimeout(() => window.dispatchEvent(new Event('offline')), 0);
}
