import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installMobileShell } from '../../backend/push/testing/fakeMobileShell';
import { LOCAL_NOTIFICATIONS_PLUGIN_NAME } from '../../foundation/native/localNotificationsPlugin';
import { PREFERENCES_PLUGIN_NAME } from '../../foundation/native/preferencesPlugin';
import { fakeLocalNotifications, fakePreferences, type FakeLocalNotifications, type FakePreferences } from '../../foundation/native/testing/fakePlugins';
import { notificationIdOf } from './reminderRules';
import { cancelReminder, readReminder, scheduleReminder } from './reminders';

const request = {
  itemId: 'abc',
  itemTitle: 'Doors',
  showDate: '2025-03-10',
  startTime: '12:00',
  dateOffset: 'day_of',
  minutesBefore: 120,
  tourName: 'Spring Tour',
  venueName: 'O2 Academy',
};

let notifications: FakeLocalNotifications;
let preferences: FakePreferences;
let removeShell: () => void;
function onPlatform(platform: 'ios' | 'android') {
  removeShell?.();
  removeShell = installMobileShell(platform, { [LOCAL_NOTIFICATIONS_PLUGIN_NAME]: notifications, [PREFERENCES_PLUGIN_NAME]: preferences });
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2025, 2, 10, 9, 0, 0));
  localStorage.clear();
  notifications = fakeLocalNotifications();
  preferences = fakePreferences();
  onPlatform('android');
});
afterEach(() => {
  removeShell();
  vi.useRealTimers();
});

describe('reminders inside the mobile shell', () => {
  it('cancels any earlier notification of the item, schedules one on the reminders channel and keeps the entry in preferences', async () => {
    expect(await scheduleReminder(request)).toEqual({ ok: true, fireAt: new Date(2025, 2, 10, 10, 0) });
    const id = notificationIdOf('abc');
    expect(notifications.calls).toEqual(['checkPermissions', 'cancel:' + id, 'schedule:' + id]);
    expect(notifications.pending.get(id)).toEqual({
      id,
      title: 'Doors',
      body: '2 hr until start · O2 Academy · Spring Tour',
      schedule: { at: new Date(2025, 2, 10, 10, 0), allowWhileIdle: true },
      channelId: 'schedule-reminders',
      sound: null,
    });
    expect(localStorage.getItem('reminder:abc')).toBeNull();
    expect((await readReminder('abc'))?.minutesBefore).toBe(120);
  });

  it('names no channel on iOS', async () => {
    onPlatform('ios');
    await scheduleReminder(request);
    expect(notifications.pending.get(notificationIdOf('abc'))?.channelId).toBeUndefined();
  });

  it('asks for permission and refuses without it', async () => {
    notifications.permission = 'prompt';
    notifications.answerToRequest = 'denied';
    expect(await scheduleReminder(request)).toEqual({ ok: false, reason: 'no_permission' });
    expect(notifications.calls).toEqual(['checkPermissions', 'requestPermissions']);
    expect(preferences.values.size).toBe(0);
  });

  it('cancelling removes the notification and the entry', async () => {
    await scheduleReminder(request);
    await cancelReminder('abc');
    expect(notifications.pending.size).toBe(0);
    expect(await readReminder('abc')).toBeNull();
  });
});
