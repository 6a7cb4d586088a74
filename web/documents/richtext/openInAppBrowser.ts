import { isNativeMobile } from '../../foundation/platform';

// The mobile shell (not part of this build) offers its in-app browser on the runtime object it injects.
interface MobileBrowser {
  Browser?: { open?: (options: { url: string }) => Promise<unknown> | unknown };
}

/**
 * On the mobile shell, opens a tapped link of a note in the in-app browser instead of navigating the page
 * away. Answers whether the tap was handled; everywhere else the link behaves as a link (on the desktop
 * the shell hands "_blank" links to the system browser).
 */
export function openLinkInAppBrowser(href: string): boolean {
  if (href.startsWith('#') || !isNativeMobile()) return false;
  const runtime = (window as unknown as { __TOURVANE_MOBILE__?: MobileBrowser }).__TOURVANE_MOBILE__;
  Promise.resolve()
    .then(() => {
      const open = runtime?.Browser?.open;
      if (!open) throw new Error('no in-app browser');
      return open({ url: href });
    })
    .catch((error: unknown) => console.error('[RichTextDisplay] Browser.open failed:', error));
  return true;
}
