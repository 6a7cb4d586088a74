// The application group that home-screen widgets read (backend address, key, refresh token, user id).
// Widgets exist only beside the native mobile shell; elsewhere, and when the native call fails, each call
// does nothing and answers an empty result.
import { appGroupPlugin, type AppGroupPlugin } from '../../foundation/native/appGroupPlugin';
import { isNativeMobile } from '../../foundation/platform';
import { settings } from '../../foundation/settings';
import { deviceReportsOnline, isForcedOffline } from '../forceOffline';

export type SharedAppGroupApi = AppGroupPlugin;

export const WIDGET_KEYS = {
  url: 'supabase_url',
  publicKey: 'supabase_anon_key',
  refreshToken: 'supabase_refresh_token',
  userId: 'supabase_user_id',
} as const;

async function nativeCall<T>(call: string, empty: T, run: (plugin: AppGroupPlugin) => Promise<T>): Promise<T> {
  if (!isNativeMobile()) return empty;
  try {
    const plugin = appGroupPlugin();
    if (!plugin) throw new Error('the shell has no application-group plug-in');
    return (await run(plugin)) ?? empty;
  } catch (error) {
    console.warn('[SharedAppGroup] native call failed:', call, error instanceof Error ? error.message : error);
    return empty;
  }
}

export const SharedAppGroup: SharedAppGroupApi = {
  setItem: (options) => nativeCall('setItem', undefined, (plugin) => plugin.setItem(options)),
  getItem: (options) => nativeCall('getItem', { value: null }, (plugin) => plugin.getItem(options)),
  removeItem: (options) => nativeCall('removeItem', undefined, (plugin) => plugin.removeItem(options)),
  clearAll: () => nativeCall('clearAll', undefined, (plugin) => plugin.clearAll()),
  reloadWidgets: () => nativeCall('reloadWidgets', undefined, (plugin) => plugin.reloadWidgets()),
};

interface WidgetSession {
  access_token?: string;
  refresh_token?: string;
  user?: { id?: string };
}

export interface WidgetGroupDeps {
  group: SharedAppGroupApi;
  /** False while the device is offline or the developer forces it offline. */
  isOnline: () => boolean;
  backendUrl: () => string;
  backendPublicKey: () => string;
}

const defaultDeps: WidgetGroupDeps = {
  group: SharedAppGroup,
  isOnline: () => deviceReportsOnline() && !isForcedOffline(),
  backendUrl: () => settings.backendUrl,
  backendPublicKey: () => settings.backendPublicKey,
};

const WRITING_EVENTS = new Set(['SIGNED_IN', 'TOKEN_REFRESHED', 'INITIAL_SESSION']);

/**
 * The widget group's listener on the backend client's auth events: it keeps the group's four keys in step
 * with the session. Off the mobile shell it returns at once.
 */
export function widgetGroupAuthListener(deps: Partial<WidgetGroupDeps> = {}) {
  const { group, isOnline, backendUrl, backendPublicKey } = { ...defaultDeps, ...deps };
  let previous: string | null = null;

  async function sync(event: string, session: WidgetSession | null): Promise<void> {
    if (event === 'SIGNED_OUT' || !session) {
      await group.clearAll();
      return;
    }
    if (!WRITING_EVENTS.has(event)) return;
    await group.setItem({ key: WIDGET_KEYS.url, value: backendUrl() });
    await group.setItem({ key: WIDGET_KEYS.publicKey, value: backendPublicKey() });
    if (session.refresh_token) await group.setItem({ key: WIDGET_KEYS.refreshToken, value: session.refresh_token });
    await group.setItem({ key: WIDGET_KEYS.userId, value: session.user?.id ?? '' });
    const { value } = await group.getItem({ key: WIDGET_KEYS.url });
    console.info('[SharedAppGroup] widget keys written; supabase_url ' + (value ? 'present' : 'missing'));
  }

  // Events are written in the order they came, one after the other.
  let running: Promise<void> = Promise.resolve();
  const listener = (event: string, session: WidgetSession | null): void => {
    if (!isNativeMobile()) return;
    const signature = [event, session?.user?.id ?? '', (session?.access_token ?? '').slice(-16)].join('|');
    if (signature === previous) return;
    previous = signature;
    if ((event === 'SIGNED_OUT' || !session) && !isOnline()) {
      // A refresh that failed offline is no real sign-out: the widgets keep their session.
      console.info('[SharedAppGroup] signed-out event ignored while offline');
      return;
    }
    running = running.then(() => sync(event, session)).catch((error: unknown) => console.warn('[SharedAppGroup] sync failed:', error));
  };
  /** Resolves once every event so far is written. */
  listener.idle = (): Promise<void> => running;
  return listener;
}
