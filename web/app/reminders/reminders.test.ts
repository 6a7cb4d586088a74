import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MAX_TIMER_DELAY_MS, startLongTimer } from './longTimer';
import { notificationIdOf, reminderBody, reminderFireTime } from './reminderRules';
import { cancelReminder, getReminder, rearmReminders, scheduleReminder, setReminderNotifier } from './reminders';

const notified: { title: string; body?: string }[] = [];
let permission = true;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2025, 2, 10, 9, 0, 0));
  localStorage.clear();
  notified.length = 0;
  permission = true;
  setReminderNotifier({
    isPermissionGranted: async () => permission,
    requestPermission: async () => (permission ? 'granted' : 'denied'),
    notify: async (options) => {
      notified.push(options);
      return null;
    },
  });
});

afterEach(() => {
  vi.useRealTimers();
});

const item = (fields: Partial<Parameters<typeof scheduleReminder>[0]> = {}) => ({
  itemId: 'abc',
  itemTitle: 'Doors',
  showDate: '2025-03-10',
  startTime: '12:00',
  dateOffset: 'day_of',
  minutesBefore: 120,
  tourName: 'Spring Tour',
  venueName: 'O2 Academy',
  ...fields,
});

describe('reminder rules', () => {
  it.each([
    ['abc', 96354],
    ['', 0],
    ['a', 97],
    // Overflows 32 bits: still a non-negative id below 2e9.
    ['3f1c2a9e-4b7d-4c1e-9a2b-8d7e6f5a4b3c', notificationIdOf('3f1c2a9e-4b7d-4c1e-9a2b-8d7e6f5a4b3c')],
  ])('the notification id of %j is %i', (id, expected) => {
    const value = notificationIdOf(id);
    expect(value).toBe(expected);
    expect(value).toBeGreaterThanOrEqual(0);
    expect(value).toBeLessThan(2_000_000_000);
  });

  it.each([
    [120, 'O2 Academy', 'Spring Tour', '2 hr until start · O2 Academy · Spring Tour'],
    [90, 'O2 Academy', '', '2 hr until start · O2 Academy'],
    [60, '', 'Spring Tour', '1 hr until start · Spring Tour'],
    [15, '', '', '15 min until start · Tourvane'],
  ])('a %i-minute lead reads %j', (minutes, venue, tour, body) => {
    expect(reminderBody(minutes, venue, tour)).toBe(body);
  });

  it.each([
    ['day of', { startTime: '10:00', dateOffset: 'day_of', minutesBefore: 15 }, new Date(2025, 2, 10, 9, 45)],
    ['day before', { startTime: '21:00', dateOffset: 'day_before', minutesBefore: 30 }, new Date(2025, 2, 9, 20, 30)],
    ['day after 00:30, 60 min', { startTime: '00:30', dateOffset: 'day_after', minutesBefore: 60 }, new Date(2025, 2, 10, 23, 30)],
    ['seconds are ignored', { startTime: '10:00:00', dateOffset: null, minutesBefore: 5 }, new Date(2025, 2, 10, 9, 55)],
  ])('fires at the local moment: %s', (_name, fields, expected) => {
    expect(reminderFireTime({ showDate: '2025-03-10', ...fields })).toEqual(expected);
  });

  it.each(['TBC', 'ab:cd', '25:00', ''])('an unreadable start %j gives no fire time', (startTime) => {
    expect(reminderFireTime({ showDate: '2025-03-10', startTime, minutesBefore: 5 })).toBeNull();
  });
});

describe('scheduleReminder', () => {
  it('refuses a reminder whose moment has passed, or is 4 s away', async () => {
    expect(await scheduleReminder(item({ startTime: '09:10', minutesBefore: 15 }))).toEqual({ ok: false, reason: 'in_past' });
    vi.setSystemTime(new Date(2025, 2, 10, 9, 54, 56));
    expect(await scheduleReminder(item({ startTime: '10:00', minutesBefore: 5 }))).toEqual({ ok: false, reason: 'in_past' });
    expect(getReminder('abc')).toBeNull();
  });

  it('refuses without notification permission', async () => {
    permission = false;
    expect(await scheduleReminder(item())).toEqual({ ok: false, reason: 'no_permission' });
  });

  it('saves the entry and notifies once at the fire time', async () => {
    const outcome = await scheduleReminder(item());
    expect(outcome).toEqual({ ok: true, fireAt: new Date(2025, 2, 10, 10, 0) });
    const entry = JSON.parse(localStorage.getItem('reminder:abc') ?? '{}');
    expect(entry).toMatchObject({ minutesBefore: 120, notificationId: 96354, title: 'Doors' });
    expect(entry.body.startsWith('2 hr until start · ')).toBe(true);
    vi.advanceTimersByTime(60 * 60_000 - 1);
    expect(notified).toEqual([]);
    vi.advanceTimersByTime(1);
    await Promise.resolve();
    expect(notified).toEqual([{ title: 'Doors', body: '2 hr until start · O2 Academy · Spring Tour' }]);
  });

  it('a reminder 40 days ahead waits for its moment instead of firing at once', async () => {
    expect((await scheduleReminder(item({ showDate: '2025-04-19' }))).ok).toBe(true);
    vi.advanceTimersByTime(MAX_TIMER_DELAY_MS + 1000);
    await Promise.resolve();
    expect(notified).toEqual([]);
    vi.setSystemTime(new Date(2025, 3, 19, 9, 59));
    vi.advanceTimersByTime(40 * 24 * 3_600_000);
    await Promise.resolve();
    expect(notified).toHaveLength(1);
  });

  it('setting the same item again replaces its timer; cancelling stops it and removes the entry', async () => {
    await scheduleReminder(item({ minutesBefore: 120 }));
    await scheduleReminder(item({ minutesBefore: 30 }));
    expect(getReminder('abc')?.minutesBefore).toBe(30);
    vi.advanceTimersByTime(3 * 3_600_000);
    await Promise.resolve();
    expect(notified).toHaveLength(1);

    await scheduleReminder(item({ showDate: '2025-03-11' }));
    await cancelReminder('abc');
    expect(getReminder('abc')).toBeNull();
    vi.advanceTimersByTime(2 * 24 * 3_600_000);
    await Promise.resolve();
    expect(notified).toHaveLength(1);
  });
});

describe('getReminder and rearmReminders', () => {
  it('treats a broken entry as absent', () => {
    localStorage.setItem('reminder:broken', '{not json');
    expect(getReminder('broken')).toBeNull();
  });

  it('after a restart fires future entries and drops past and broken ones unseen', async () => {
    const entry = (fireAt: Date, title: string) =>
      JSON.stringify({ minutesBefore: 15, fireAtIso: fireAt.toISOString(), notificationId: notificationIdOf(title), title, body: 'b' });
    localStorage.setItem('reminder:future', entry(new Date(2025, 2, 10, 9, 30), 'Future'));
    localStorage.setItem('reminder:past', entry(new Date(2025, 2, 10, 8, 0), 'Past'));
    localStorage.setItem('reminder:timeless', JSON.stringify({ minutesBefore: 5, title: 'No time' }));
    localStorage.setItem('reminder:broken', '{');
    localStorage.setItem('unrelated', 'kept');
    await rearmReminders();
    expect(localStorage.getItem('reminder:past')).toBeNull();
    expect(localStorage.getItem('reminder:timeless')).toBeNull();
    expect(localStorage.getItem('reminder:broken')).toBe('{');
    expect(localStorage.getItem('unrelated')).toBe('kept');
    vi.advanceTimersByTime(30 * 60_000);
    await Promise.resolve();
    expect(notified).toEqual([{ title: 'Future', body: 'b' }]);
  });
});

describe('startLongTimer', () => {
  it.each([1000, MAX_TIMER_DELAY_MS, 3 * MAX_TIMER_DELAY_MS + 7])('fires once, exactly after %i ms', (delay) => {
    const fired = vi.fn();
    startLongTimer(Date.now() + delay, fired);
    vi.advanceTimersByTime(delay - 1);
    expect(fired).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(fired).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(10 * MAX_TIMER_DELAY_MS);
    expect(fired).toHaveBeenCalledTimes(1);
  });
});
