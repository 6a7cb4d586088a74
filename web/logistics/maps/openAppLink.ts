// Opening an app's own link (TomTom's x-callback address, an app scheme) on the desktop: the system opener
// is the only way, and a new browser window would open nothing without a word. When the opener refuses,
// the user is told which app could not be opened and what to use instead.
export interface AppLinkOpeners {
  isDesktop(): boolean;
  openWithSystem(url: string): Promise<unknown>;
  openExternal(url: string): Promise<void>;
  alert(message: string): void;
}

export const appLinkRefusedMessage = (appLabel: string) =>
  `Couldn't open ${appLabel} on this computer — try Google Maps, Apple Maps or Waze instead.`;

export async function openAppLink(url: string, appLabel: string, openers: AppLinkOpeners): Promise<void> {
  if (!openers.isDesktop() || /^https?:/i.test(url)) {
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
