import { isDesktop } from '../../foundation/platform';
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
 * Leaves for another page from outside a component (for example to Landing when nobody is signed in, or
 * home after signing in). The move stays inside the router: loading the application again would start it
 * twice and lose what lives only in memory for the run (a session whose tokens no store may keep).
 * Before the router exists, the desktop changes only its hash and a browser loads the address.
 */
export function navigateToPage(pageName: string): void {
  navigateToPath(pagePath(pageName));
}

/** Like `navigateToPage`, for a path of this application with its query ("/join-team?token=…"). */
export function navigateToPath(path: string): void {
  if (appRouter) {
    void appRouter.navigate(path);
    return;
  }
  if (isDesktop()) window.location.hash = '#' + path;
  else window.location.href = path;
}
