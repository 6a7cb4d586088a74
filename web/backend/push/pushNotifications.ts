// Push messages on this device. Only the native mobile shell registers for push (through its push plug-in),
// stores the device's token, shows messages arriving in the foreground as toasts and opens the page a tapped
// message names. On the desktop and in a browser every operation returns at once: no permission prompt, no
// token row, no widget write.
import { pushPlugin, type PushMessage, type PushPlugin } from '../../foundation/native/pushPlugin';
import { isNativeIOS, isNativeMobile } from '../../foundation/platform';
import { settable } from '../../store/settable';
import type { PushBackend } from './pushBackend';
import { pushTapAddress, type PushData } from './pushRouting';

const FOREGROUND_TOASTS_KEY = 'push:foreground_toasts';
export const FOREGROUND_TOAST_MS = 6000;

export interface PushToast {
  (title: string, options: { description?: string; duration: number; action?: { label: string; onClick: () => void } }): void;
}

export interface PushServices {
  plugin: () => PushPlugin | null;
  /** Set by the backend client at start-up. */
  backend: PushBackend | null;
  toast: PushToast;
  /** Loads a page with a full navigation. */
  navigate: (address: string) => void;
  timeZone: () => string;
  now: () => Date;
}

const services = settable<PushServices>({
  plugin: pushPlugin,
  backend: null,
  // The page layer shows them (configurePush at start-up); the store and this module never reach the page code.
  toast: (title) => console.info('[push] message in the foreground, no toaster wired: ' + title),
  navigate: (address) => window.location.assign(address),
  timeZone: () => Intl.DateTimeFormat().resolvedOptions().timeZone,
  now: () => new Date(),
});

export const configurePush = services.configure;
export const resetPush = (): void => {
  services.reset();
  listenersAttached = false;
  deviceToken = null;
};

// Once per page life: the listeners, and the token this device was given.
let listenersAttached = false;
let deviceToken: string | null = null;

function backend(): PushBackend {
  const configured = services.current().backend;
  if (!configured) throw new Error('push has no backend');
  return configured;
}

function routeTap(data: PushData | undefined): void {
  const address = pushTapAddress(data);
  if (address) services.current().navigate(address);
}

async function saveToken(token: string): Promise<void> {
  deviceToken = token;
  const userId = await backend().currentUserId();
  if (!userId) {
    console.warn('[push] no auth user — skipping token save');
    return;
  }
  try {
    await backend().upsertToken({ user_id: userId, token, platform: isNativeIOS() ? 'ios' : 'android', last_seen_at: services.current().now().toISOString() });
    console.info('[push] device token saved');
  } catch (error) {
    console.warn('[push] device token save failed:', error instanceof Error ? error.message : error);
  }
}

function showForeground(message: PushMessage): void {
  if (!getForegroundToastsEnabled()) return;
  const data = message.data as PushData | undefined;
  const toast = services.current().toast;
  toast(message.title || 'Notification', {
    description: message.body,
    duration: FOREGROUND_TOAST_MS,
    action: data?.tour_id ? { label: 'Open', onClick: () => routeTap(data) } : undefined,
  });
}

async function attachListeners(plugin: PushPlugin): Promise<void> {
  if (listenersAttached) return;
  listenersAttached = true;
  await plugin.addListener('registration', ({ value }) => void saveToken(value));
  await plugin.addListener('registrationError', ({ error }) => console.warn('[push] registration failed:', error));
  await plugin.addListener('messageReceived', showForeground);
  await plugin.addListener('messageTapped', ({ message }) => routeTap(message.data as PushData | undefined));
}

async function saveTimezone(): Promise<void> {
  try {
    const userId = await backend().currentUserId();
    if (userId) await backend().saveTimezone(userId, services.current().timeZone());
  } catch (error) {
    console.warn('[push] saving the time zone failed:', error instanceof Error ? error.message : error);
  }
}

/** Sets up the listeners and registers the device (mobile only). */
export async function initPushNotifications(): Promise<void> {
  if (!isNativeMobile()) return;
  await saveTimezone();
  const plugin = services.current().plugin();
  if (!plugin) {
    console.warn('[push] the shell has no push plug-in');
    return;
  }
  await attachListeners(plugin);
  let permission = (await plugin.checkPermissions()).receive;
  if (permission === 'prompt' || permission === 'prompt-with-rationale') permission = (await plugin.requestPermissions()).receive;
  if (permission !== 'granted') {
    console.info('[push] permission not granted: ' + permission);
    return;
  }
  await plugin.register();
}

/** Removes this device's token row (called by sign-out; mobile only). */
export async function unregisterCurrentDeviceToken(): Promise<void> {
  if (!isNativeMobile() || !deviceToken) return;
  try {
    const userId = await backend().currentUserId();
    if (!userId) return;
    await backend().deleteToken(userId, deviceToken);
    console.info('[push] device token removed');
  } catch (error) {
    console.warn('[push] removing the device token failed:', error instanceof Error ? error.message : error);
  }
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
