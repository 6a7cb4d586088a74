// Personal reminders on schedule items: a notification some minutes before an item starts. Entries are kept on
// the device under "reminder:" + item id (nothing goes to the backend). On the desktop each pending reminder is a
// timer held while the program runs, re-armed at the next start; inside the mobile shell the device schedules a
// local notification itself (mobileReminders.ts).
import { isDesktop, notification } from '../../foundation/native/desktopShell';
import { localNotificationsPlugin } from '../../foundation/native/localNotificationsPlugin';
import { preferencesPlugin } from '../../foundation/native/preferencesPlugin';
import { isAndroid, isNativeMobile } from '../../foundation/platform';
import { cancelOnDevice, deviceMayNotify, readOnDevice, scheduleOnDevice, type DeviceReminders } from './mobileReminders';
import { startLongTimer, type LongTimer } from './longTimer';
import {
  REMINDER_KEY_PREFIX,
  notificationIdOf,
  parseReminderEntry,
  reminderBody,
  reminderFireTime,
  reminderTitle,
  type ReminderEntry,
  type ReminderRequest,
} from './reminderRules';

export type ScheduleOutcome =
  | { ok: true; fireAt: Date }
  | { ok: false; reason: 'in_past' | 'no_permission' }
  | { ok: false; reason: 'schedule_failed'; error: string };

/** The notification service the reminders use; the desktop shell's by default. */
export interface ReminderNotifier {
  isPermissionGranted(): Promise<boolean>;
  requestPermission(): Promise<string>;
  notify(options: { title: string; body?: string }): Promise<unknown>;
}

let notifier: ReminderNotifier = notification;
const timers = new Map<number, LongTimer>();

/** Tests hand in their own notifier. */
export function setReminderNotifier(replacement: ReminderNotifier): void {
  notifier = replacement;
}

function arm(id: number, fireAtMs: number, title: string, body: string): void {
  timers.get(id)?.cancel();
  timers.set(
    id,
    startLongTimer(fireAtMs, () => {
      timers.delete(id);
      notifier.notify({ title, body }).catch((error: unknown) => console.error('[reminders] Notification failed:', error));
    }),
  );
}

async function mayNotify(): Promise<boolean> {
  try {
    if (await notifier.isPermissionGranted()) return true;
    return (await notifier.requestPermission()) === 'granted';
  } catch (error) {
    console.error('[reminders] Permission check failed:', error);
    return false;
  }
}

/** The mobile shell's notifications and preferences, or null off the shell (or when it lacks them). */
function deviceReminders(): DeviceReminders | null {
  if (!isNativeMobile()) return null;
  const notifications = localNotificationsPlugin();
  const preferences = preferencesPlugin();
  return notifications && preferences ? { notifications, preferences, android: isAndroid() } : null;
}

export async function scheduleReminder(request: ReminderRequest): Promise<ScheduleOutcome> {
  const fireAt = reminderFireTime(request);
  if (!fireAt || fireAt.getTime() <= Date.now() + 5_000) return { ok: false, reason: 'in_past' };
  const device = deviceReminders();
  if (!(await (device ? deviceMayNotify(device) : mayNotify()))) return { ok: false, reason: 'no_permission' };
  try {
    const entry: ReminderEntry = {
      minutesBefore: request.minutesBefore,
      fireAtIso: fireAt.toISOString(),
      notificationId: notificationIdOf(request.itemId),
      title: reminderTitle(request.itemTitle),
      body: reminderBody(request.minutesBefore, request.venueName, request.tourName),
    };
    if (device) {
      await scheduleOnDevice(device, request.itemId, entry, fireAt);
      return { ok: true, fireAt };
    }
    arm(entry.notificationId, fireAt.getTime(), entry.title, entry.body);
    localStorage.setItem(REMINDER_KEY_PREFIX + request.itemId, JSON.stringify(entry));
    return { ok: true, fireAt };
  } catch (error) {
    console.error('[reminders] Scheduling failed:', error);
    return { ok: false, reason: 'schedule_failed', error: error instanceof Error ? error.message : String(error) };
  }
}

export function getReminder(itemId: string): ReminderEntry | null {
  try {
    return parseReminderEntry(localStorage.getItem(REMINDER_KEY_PREFIX + itemId));
  } catch {
    return null;
  }
}

/** The saved entry wherever this platform keeps it (the mobile shell's preferences store, else local storage). */
export async function readReminder(itemId: string): Promise<ReminderEntry | null> {
  const device = deviceReminders();
  return device ? readOnDevice(device, itemId) : getReminder(itemId);
}

export async function cancelReminder(itemId: string): Promise<void> {
  const id = notificationIdOf(itemId);
  const device = deviceReminders();
  if (device) {
    await cancelOnDevice(device, itemId, id).catch((error: unknown) => console.error('[reminders] Could not cancel the reminder:', error));
    return;
  }
  timers.get(id)?.cancel();
  timers.delete(id);
  try {
    localStorage.removeItem(REMINDER_KEY_PREFIX + itemId);
  } catch (error) {
    console.error('[reminders] Could not remove the reminder:', error);
  }
}

/** At start-up: future entries are armed again; overdue ones and entries without a time are dropped unseen. */
export async function rearmReminders(): Promise<void> {
  // Only the desktop program holds timers; the mobile shell's device keeps its own scheduled notifications.
  if (notifier === notification && !isDesktop()) return;
  try {
    const keys: string[] = [];
    for (let i = 0; i < localStorage.length; i += 1) {
      const key = localStorage.key(i);
      if (key?.startsWith(REMINDER_KEY_PREFIX)) keys.push(key);
    }
    for (const key of keys) {
      const entry = parseReminderEntry(localStorage.getItem(key));
      if (!entry) continue;
      const fireAtMs = entry.fireAtIso ? Date.parse(entry.fireAtIso) : NaN;
      if (!Number.isFinite(fireAtMs) || fireAtMs <= Date.now()) {
        localStorage.removeItem(key);
        continue;
      }
      arm(entry.notificationId, fireAtMs, entry.title || 'Schedule reminder', entry.body || '');
    }
  } catch (error) {
    console.error('[reminders] Re-arming failed:', error);
  }
}
