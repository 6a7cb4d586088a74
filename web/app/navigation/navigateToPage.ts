import { isDesktop } from '../platform';
import { pagePath } from './pagePath';

/**
 * Leaves for another page without the router (for example to Landing when nobody is signed in).
 * On the desktop the router runs on the hash, so only the hash changes; in a browser the address loads afresh.
 */
export function navigateToPage(pageName: string): void {
  const path = pagePath(pageName);
  window.location.href = isDesktop() ? '/#' + path : path;
}
