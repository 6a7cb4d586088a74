// The mobile shell's local notifications: notifications the device shows at a set time without the backend.
// The shell exposes it as the plug-in "LocalNotifications"; the desktop program and a browser have none.
import { mobilePlugin } from '../platform';

export const LOCAL_NOTIFICATIONS_PLUGIN_NAME = 'LocalNotifications';

export type NotificationPermission = 'prompt' | 'prompt-with-rationale' | 'granted' | 'denied';

export interface LocalNotification {
  id: number;
  title: string;
  body: string;
  schedule: { at: Date; allowWhileIdle: boolean };
  /** Android's channel; other platforms ignore it. */
  channelId?: string;
  /** null plays the platform's default sound. */
  sound: string | null;
}

export interface LocalNotificationsPlugin {
  checkPermissions(): Promise<{ display: NotificationPermission }>;
  requestPermissions(): Promise<{ display: NotificationPermission }>;
  schedule(options: { notifications: LocalNotification[] }): Promise<unknown>;
  cancel(options: { notifications: Array<{ id: number }> }): Promise<void>;
}

export function localNotificationsPlugin(): LocalNotificationsPlugin | null {
  return mobilePlugin<LocalNotificationsPlugin>(LOCAL_NOTIFICATIONS_PLUGIN_NAME);
}
