// Inside the native mobile shell the application lives across trips to the background: on each return to the
// foreground the backend's reachability is probed again and, at most every five minutes, every cached query is
// read afresh; Android's hardware back button walks the history (or minimises the application at its start);
// a link that opens the application lands on the day sheet it names.
import type { AppLifecyclePlugin, PluginListenerHandle } from '../../foundation/native/appLifecyclePlugin';

export const FOREGROUND_REFRESH_MS = 300_000;

/**
 * The page a deep link opens: "tourvane-tour" as the link's host (tourvane://tourvane-tour?…) or first path
 * segment (https://…/tourvane-tour?…) with both "tour" and "date" gives the day sheet; anything else null.
 */
export function deepLinkTarget(url: string): string | null {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return null;
  }
  const first = parsed.pathname.split('/').filter(Boolean)[0] ?? '';
  if (parsed.hostname !== 'tourvane-tour' && first !== 'tourvane-tour') return null;
  const tour = parsed.searchParams.get('tour');
  const date = parsed.searchParams.get('date');
  if (!tour || !date) return null;
  return '/tourvane-tour?tour=' + encodeURIComponent(tour) + '&date=' + encodeURIComponent(date);
}

export interface MobileLifecycleDeps {
  plugin: AppLifecyclePlugin;
  /** Android only: the hardware back button. */
  android: boolean;
  /** Forces a reachability probe of the backend. */
  probe: () => void;
  historyLength: () => number;
  goBack: () => void;
  navigate: (path: string) => void;
  /** Marks every cached query stale so that shown pages read again. */
  invalidateAll: () => void;
  now: () => number;
}

/** Subscribes to the shell's application events; answers the function that unsubscribes. */
export function installMobileLifecycle(deps: MobileLifecycleDeps): () => void {
  const { plugin } = deps;
  let lastRefresh = deps.now();
  let removed = false;
  const handles: PluginListenerHandle[] = [];
  const keep = (pending: Promise<PluginListenerHandle>) =>
    void pending.then(
      (handle) => (removed ? void handle.remove() : void handles.push(handle)),
      (error: unknown) => console.warn('[App] mobile listener failed:', error),
    );

  keep(
    plugin.addListener('appStateChange', ({ isActive }) => {
      if (!isActive) return;
      deps.probe();
      const now = deps.now();
      if (now - lastRefresh < FOREGROUND_REFRESH_MS) return;
      lastRefresh = now;
      deps.invalidateAll();
    }),
  );
  if (deps.android) {
    keep(
      plugin.addListener('backButton', ({ canGoBack }) => {
        if (canGoBack || deps.historyLength() > 1) deps.goBack();
        else void plugin.minimizeApp().catch((error: unknown) => console.warn('[App] minimise failed:', error));
      }),
    );
  }
  keep(
    plugin.addListener('appUrlOpen', ({ url }) => {
      const target = deepLinkTarget(url);
      if (target) deps.navigate(target);
      else console.info('[deeplink] unrecognised url:', url);
    }),
  );

  return () => {
    removed = true;
    for (const handle of handles.splice(0)) void handle.remove();
  };
}
