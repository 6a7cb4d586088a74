// Inside the native mobile shell the frame keeps the last page under "lastRoute" in the shell's preferences
// store, and home resumes it once per window session, so a cold start lands where the user left off. Public
// pages, the invitation and join pages, the shared-receipts page and home itself are never kept.
import type { PreferencesPlugin } from '../../foundation/native/preferencesPlugin';

export const LAST_ROUTE_KEY = 'lastRoute';
/** Session-storage mark: the stored route was already offered in this window session. */
export const LAST_ROUTE_RESUMED_KEY = 'last_route_resumed';
/** Local-storage key: "1" opens home (the calendar list) on every start instead. */
export const ALWAYS_OPEN_CALENDAR_KEY = 'always_open_calendar_list';

const NOT_KEPT = new Set(['/', '/invites', '/join-team', '/shared-receipts', '/landing', '/oauth-callback', '/reset-password', '/advance-form']);

/** Whether a page address (path and query) is kept as the last route. */
export function keepsAsLastRoute(address: string): boolean {
  const path = address.split(/[?#]/)[0] || '/';
  if (NOT_KEPT.has(path)) return false;
  return path !== '/venues' && !path.startsWith('/venues/');
}

export async function rememberRoute(address: string, preferences: PreferencesPlugin): Promise<void> {
  if (!keepsAsLastRoute(address)) return;
  try {
    await preferences.set({ key: LAST_ROUTE_KEY, value: address });
  } catch (error) {
    console.warn('[lastRoute] could not keep the route:', error);
  }
}

/**
 * The route home resumes on its first mount of a window session, or null (already offered, switched off,
 * nothing kept, or a kept route that is no longer one to resume).
 */
export async function routeToResume(preferences: PreferencesPlugin, session: Storage, local: Storage): Promise<string | null> {
  if (session.getItem(LAST_ROUTE_RESUMED_KEY) === 'true') return null;
  session.setItem(LAST_ROUTE_RESUMED_KEY, 'true');
  if (local.getItem(ALWAYS_OPEN_CALENDAR_KEY) === '1') return null;
  try {
    const { value } = await preferences.get({ key: LAST_ROUTE_KEY });
    return value && value.startsWith('/') && keepsAsLastRoute(value) ? value : null;
  } catch (error) {
    console.warn('[lastRoute] could not read the route:', error);
    return null;
  }
}
