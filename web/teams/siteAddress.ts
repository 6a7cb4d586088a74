// The address mails link to: the product site on the desktop, the window's own origin elsewhere.
import { isDesktop } from '../app/platform';
import { settings } from '../app/settings';

export function siteAddress(): string {
  return isDesktop() && settings.productSiteUrl ? settings.productSiteUrl : window.location.origin;
}
