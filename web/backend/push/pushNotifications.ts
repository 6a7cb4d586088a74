// Push messages on this device. Only the native mobile shell registers for push, stores a device
// token, shows foreground toasts and shares the session with home-screen widgets; that shell is not
// part of this program, so on the desktop and in a browser every operation returns at once: no
// permission prompt, no token row, no widget write.
import { isNativeMobile } from '../../app/platform';

const FOREGROUND_TOASTS_KEY = 'push:foreground_toasts';

function mobileOnly(operation: string): boolean {
  if (!isNativeMobile()) return false;
  // The mobile bodies (listeners, token upsert, toasts, tap routing, widget group) are not built.
  console.warn(`[push] ${operation}: mobile push is not available in this build`);
  return true;
}

/** Sets up the listeners and registers the device (mobile only). */
export async function initPushNotifications(): Promise<void> {
  mobileOnly('initPushNotifications');
}

/** Removes this device's token row (called by sign-out; mobile only). */
export async function unregisterCurrentDeviceToken(): Promise<void> {
  mobileOnly('unregisterCurrentDeviceToken');
}

/** Whether messages arriving while the app is open show as toasts; absent counts as true. */
export function getForegroundToastsEnabled(): boolean {
  if (!isNativeMobile()) return true;
  return window.localStorage.getItem(FOREGROUND_TOASTS_KEY) !== 'false';
}

export function setForegroundToastsEnabled(enabled: boolean): void {
  if (!isNativeMobile()) return;
  window.localStorage.setItem(FOREGROUND_TOASTS_KEY, enabled ? 'true' : 'false');
}

/**
 * Calls `initPushNotifications` on sign-in and on the first session whenever the signed-in user
 * differs from the last one seen (the backend client's auth events).
 */
export function pushAuthListener(start: () => Promise<void> = initPushNotifications) {
  let lastUserId: string | null = null;
  return (event: string, session: { user?: { id?: string } } | null): void => {
    if (event !== 'SIGNED_IN' && event !== 'INITIAL_SESSION') return;
    const userId = session?.user?.id ?? null;
    if (!userId || userId === lastUserId) return;
    lastUserId = userId;
    void start().catch((error: unknown) => console.warn('[push] start failed:', error));
  };
}
