// Reminders inside the native mobile shell: the device itself shows a local notification at the fire time (on
// Android on the channel "schedule-reminders", default sound, allowed while the device idles), and the entry is
// kept in the shell's preferences store instead of the web view's local storage.
import type { LocalNotificationsPlugin } from '../../foundation/native/localNotificationsPlugin';
import type { PreferencesPlugin } from '../../foundation/native/preferencesPlugin';
import { REMINDER_KEY_PREFIX, parseReminderEntry, type ReminderEntry } from './reminderRules';

export const REMINDER_CHANNEL_ID = 'schedule-reminders';

export interface DeviceReminders {
  notifications: LocalNotificationsPlugin;
  preferences: PreferencesPlugin;
  android: boolean;
}

export async function deviceMayNotify({ notifications }: DeviceReminders): Promise<boolean> {
  try {
    if ((await notifications.checkPermissions()).display === 'granted') return true;
    return (await notifications.requestPermissions()).display === 'granted';
  } catch (error) {
    console.error('[reminders] Permission check failed:', error);
    return false;
  }
}

/** Replaces any pending notification of the entry's id by one at `fireAt`, then keeps the entry. */
export async function scheduleOnDevice(device: DeviceReminders, itemId: string, entry: ReminderEntry, fireAt: Date): Promise<void> {
  const { notifications, preferences, android } = device;
  await notifications.cancel({ notifications: [{ id: entry.notificationId }] });
  await notifications.schedule({
    notifications: [
      {
        id: entry.notificationId,
        title: entry.title,
        body: entry.body,
        schedule: { at: fireAt, allowWhileIdle: true },
        ...(android ? { channelId: REMINDER_CHANNEL_ID } : {}),
        sound: null,
      },
    ],
  });
  await preferences.set({ key: REMINDER_KEY_PREFIX + itemId, value: JSON.stringify(entry) });
}

export async function cancelOnDevice({ notifications, preferences }: DeviceReminders, itemId: string, notificationId: number): Promise<void> {
  await notifications.cancel({ notifications: [{ id: notificationId }] });
  await preferences.remove({ key: REMINDER_KEY_PREFIX + itemId });
}

export async function readOnDevice({ preferences }: DeviceReminders, itemId: string): Promise<ReminderEntry | null> {
  try {
    return parseReminderEntry((await preferences.get({ key: REMINDER_KEY_PREFIX + itemId })).value);
  } catch {
    return null;
  }
}
