import { nativeErrorText, opener } from '../../foundation/native/desktopShell';
import { isDesktop } from '../../foundation/platform';

function openInNewWindow(url: string): void {
  window.open(url, '_blank', 'noopener,noreferrer');
}

/**
 * Opens an outside address (a web page, a mail or telephone link). On the desktop a new browser window
 * would open nothing, so the system's default handler opens it through the opener service; when the
 * opener refuses the address, it is opened as a new window after all.
 */
export async function openExternal(url: string): Promise<void> {
  if (!isDesktop()) {
    openInNewWindow(url);
    return;
  }
  try {
    await opener.openUrl(url);
  } catch (error) {
    console.warn('[openExternal] The opener refused the address, opening a window instead:', nativeErrorText(error));
    openInNewWindow(url);
  }
}
