// The address mails link to: the product site on the desktop, the window's own origin elsewhere.
import { isDesktop } from './platform';
import { settings } from './settings';

export function siteAddress(): string {
  return isDesktop() && settings.productSiteUrl ? settings.productSiteUrl : window.location.origin;
}
