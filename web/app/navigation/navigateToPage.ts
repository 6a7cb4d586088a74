import { isDesktop } from '../platform';
import { pagePath } from './pagePath';

/** The part of the application's router that page navigation needs. */
export interface PageRouter {
  navigate(to: string): unknown;
}

let appRouter: PageRouter | null = null;

/** Hands the application's router to `navigateToPage`; the answer takes it back (start-up owns it). */
export function registerPageRouter(router: PageRouter): () => void {
  appRouter = router;
  return () => {
    if (appRouter === router) appRouter = null;
  };
}

/**
 * Leaves for another page from outside a component (for example to Landing when nobody is signed in).
 * On the desktop the router runs on the hash of the one page the shell serves, so the move stays inside
 * the router and the application is never loaded a second time; in a browser the address loads afresh.
 */
export function navigateToPage(pageName: string): void {
  const path = pagePath(pageName);
  if (!isDesktop()) {
    window.location.href = path;
    return;
  }
  if (appRouter) {
    void appRouter.navigate(path);
    return;
  }
  // Before the router exists only the hash changes, which never reloads the page either.
  window.location.hash = '#' + path;
}
