// Opening an app's own link (TomTom's x-callback address, an app scheme) on the desktop: the system opener
// is the only way, and a new browser window would open nothing without a word. When the opener refuses,
// the user is told which app could not be opened and what to use instead. Inside the mobile shell such a link
// is assigned to the window's location, which the phone hands to the app; web links open a new window.
export interface AppLinkOpeners {
  isDesktop(): boolean;
  isMobileShell(): boolean;
  /** Assigns the link to the window's location. */
  assignLocation(url: string): void;
  openWithSystem(url: string): Promise<unknown>;
  openExternal(url: string): Promise<void>;
  alert(message: string): void;
}

export const appLinkRefusedMessage = (appLabel: string) =>
  `Couldn't open ${appLabel} on this computer — try Google Maps, Apple Maps or Waze instead.`;

export async function openAppLink(url: string, appLabel: string, openers: AppLinkOpeners): Promise<void> {
  const webLink = /^https?:/i.test(url);
  if (openers.isMobileShell() && !webLink) {
    openers.assignLocation(url);
    return;
  }
  if (!openers.isDesktop() || webLink) {
    await openers.openExternal(url);
    return;
  }
  try {
    await openers.openWithSystem(url);
  } catch (error) {
    console.warn('[NavigateButton] shell.open failed for ' + appLabel + ':', error instanceof Error ? error.message : String(error));
    openers.alert(appLinkRefusedMessage(appLabel));
  }
}
