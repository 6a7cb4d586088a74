// A page script that no longer loads: the tab runs an earlier build of the front end whose page scripts a newer
// build has replaced. The tab keeps the page on screen (and what the user typed in it) and says that a new
// version is available, instead of the crash screen.
import { lazy, type ComponentType } from 'react';

export const NEW_VERSION_EVENT = 'tourvane:newVersion';

// The words each engine uses for a module script (or its style sheet) that could not be fetched.
const CHUNK_FAILURES = [
  /Failed to fetch dynamically imported module/i, // Chromium
  /error loading dynamically imported module/i, // Firefox
  /Importing a module script failed/i, // WebKit
  /Unable to preload CSS/i, // the bundler's style-sheet preload
  /Loading (CSS )?chunk .* failed/i,
];

/** Whether `error` says a page script (or its style sheet) of the running build could not be fetched. */
export function isChunkLoadFailure(error: unknown): boolean {
  const message = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  return CHUNK_FAILURES.some((pattern) => pattern.test(message));
}

/** Tells the window that a newer build replaced the one this tab runs. */
export function announceNewVersion(error?: unknown): void {
  console.warn('[App] A page script of this build could not be loaded; a new version is available:', error instanceof Error ? error.message : error);
  window.dispatchEvent(new Event(NEW_VERSION_EVENT));
}

/**
 * `React.lazy` for a page script. When the script cannot be fetched, the page never resolves: navigations run
 * as transitions, so the page on screen stays (with what the user typed) while the notice offers the reload.
 */
export function lazyPage<P extends object>(load: () => Promise<{ default: ComponentType<P> }>) {
  return lazy(() =>
    load().catch((error: unknown) => {
      if (!isChunkLoadFailure(error)) throw error;
      announceNewVersion(error);
      return new Promise<never>(() => undefined);
    }),
  );
}

/** Listens for the bundler's failed preloads; answers the unsubscribe. */
export function listenForFailedPreloads(target: Window): () => void {
  const failed = (event: Event) => announceNewVersion((event as Event & { payload?: unknown }).payload);
  target.addEventListener('vite:preloadError', failed);
  return () => target.removeEventListener('vite:preloadError', failed);
}
