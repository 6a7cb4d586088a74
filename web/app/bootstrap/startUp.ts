// The one-time start-up before the first render: page navigation goes through the router, the desktop
// window gets no browser context menu, and saved reminders are armed again. Nothing here is awaited.
import { registerPageRouter, type PageRouter } from '../navigation/navigateToPage';
import { isDesktop } from '../../foundation/platform';
import { blockContextMenu } from './windowGuards';

export interface StartUpServices {
  router: PageRouter;
  /** Arms the timers of the reminders saved before the last exit. */
  rearmReminders: () => Promise<unknown>;
}

export function startUp({ router, rearmReminders }: StartUpServices): void {
  registerPageRouter(router);
  if (isDesktop()) blockContextMenu(document);
  try {
    // Started, never awaited: a reminder that cannot be armed must not hold up or break the start.
    void rearmReminders().catch(() => undefined);
  } catch {
    // Same for a failure before the first await.
  }
}
