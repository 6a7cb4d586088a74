// Push and the widget group inside a (fake) native mobile shell: permission, token row, time zone, foreground
// toasts, tap routing, sign-out, and the widget group's keys following the session.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { APP_GROUP_PLUGIN_NAME } from '../../foundation/native/appGroupPlugin';
import { PUSH_PLUGIN_NAME, type PushPermission } from '../../foundation/native/pushPlugin';
import type { DeviceTokenRow, PushBackend } from './pushBackend';
import { configurePush, initPushNotifications, resetPush, setForegroundToastsEnabled, unregisterCurrentDeviceToken } from './pushNotifications';
import { SharedAppGroup, widgetGroupAuthListener } from './sharedAppGroup';
import { fakeAppGroup, fakePushPlugin, installMobileShell, type FakeAppGroup, type FakePushPlugin } from './testing/fakeMobileShell';

const NOW = new Date('2027-03-01T09:30:00.000Z');

interface RecordingBackend extends PushBackend {
  userId: string | null;
  timeZones: Array<[string, string]>;
  upserts: DeviceTokenRow[];
  deletes: Array<[string, string]>;
}

function recordingBackend(userId: string | null = 'user-1'): RecordingBackend {
  const backend: RecordingBackend = {
    userId,
    timeZones: [],
    upserts: [],
    deletes: [],
    currentUserId: async () => backend.userId,
    saveTimezone: async (id, zone) => void backend.timeZones.push([id, zone]),
    upsertToken: async (row) => void backend.upserts.push(row),
    deleteToken: async (id, token) => void backend.deletes.push([id, token]),
  };
  return backend;
}

let plugin: FakePushPlugin;
let group: FakeAppGroup;
let backend: RecordingBackend;
let removeShell: () => void;
const toast = vi.fn();
const navigate = vi.fn();

function onPlatform(platform: 'ios' | 'android'): void {
  removeShell();
  removeShell = installMobileShell(platform, { [PUSH_PLUGIN_NAME]: plugin, [APP_GROUP_PLUGIN_NAME]: group });
}

beforeEach(() => {
  plugin = fakePushPlugin();
  group = fakeAppGroup();
  backend = recordingBackend();
  removeShell = installMobileShell('ios', { [PUSH_PLUGIN_NAME]: plugin, [APP_GROUP_PLUGIN_NAME]: group });
  configurePush({ backend, toast, navigate, timeZone: () => 'Europe/Berlin', now: () => NOW });
  vi.spyOn(console, 'info').mockImplementation(() => {});
});

afterEach(() => {
  removeShell();
  resetPush();
  toast.mockReset();
  navigate.mockReset();
  vi.restoreAllMocks();
  window.localStorage.clear();
});

describe('starting push on a phone', () => {
  it('stores the time zone, asks for the permission and saves the token with the platform and the time', async () => {
    plugin.permission = 'prompt';
    onPlatform('android');
    await initPushNotifications();
    expect(backend.timeZones).toEqual([['user-1', 'Europe/Berlin']]);
    expect(plugin.calls.filter((call) => !call.startsWith('addListener'))).toEqual(['checkPermissions', 'requestPermissions', 'register']);
    await vi.waitFor(() => expect(backend.upserts).toEqual([{ user_id: 'user-1', token: 'device-token-1', platform: 'android', last_seen_at: NOW.toISOString() }]));
  });

  it.each<[PushPermission, PushPermission, boolean, boolean]>([
    ['granted', 'denied', false, true],
    ['prompt', 'granted', true, true],
    ['prompt-with-rationale', 'denied', true, false],
    ['denied', 'granted', false, false],
  ])('permission %s (answer to a request: %s): asked %s, registered %s', async (checked, answer, asked, registered) => {
    plugin.permission = checked;
    plugin.answerToRequest = answer;
    await initPushNotifications();
    expect(plugin.calls.includes('requestPermissions')).toBe(asked);
    expect(plugin.calls.includes('register')).toBe(registered);
    expect(backend.upserts.length).toBe(registered ? 1 : 0);
  });

  it('attaches its four listeners once per page life', async () => {
    await initPushNotifications();
    await initPushNotifications();
    expect(plugin.listenerCount()).toBe(4);
  });

  it('without a signed-in user the token is not saved', async () => {
    backend.userId = null;
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await initPushNotifications();
    await vi.waitFor(() => expect(warn).toHaveBeenCalledWith('[push] no auth user — skipping token save'));
    expect(backend.upserts).toEqual([]);
    expect(backend.timeZones).toEqual([]);
  });
});

describe('messages', () => {
  beforeEach(async () => {
    await initPushNotifications();
  });

  it('a message in the foreground shows a toast whose "Open" routes like a tap', () => {
    plugin.emit('messageReceived', { title: 'Schedule changed', body: 'Doors at 19:00', data: { kind: 'schedule_change', tour_id: 't1', venue_date: '2027-03-01' } });
    expect(toast).toHaveBeenCalledTimes(1);
    const [title, options] = toast.mock.calls[0];
    expect({ title, description: options.description, duration: options.duration, label: options.action.label }).toEqual({
      title: 'Schedule changed', description: 'Doors at 19:00', duration: 6000, label: 'Open',
    });
    options.action.onClick();
    expect(navigate).toHaveBeenCalledWith('/tourvane-tour?id=t1&date=2027-03-01');
  });

  it('a message without a title or a tour shows "Notification" and no action', () => {
    plugin.emit('messageReceived', { body: 'Hello', data: { kind: 'broadcast' } });
    expect(toast).toHaveBeenCalledWith('Notification', expect.objectContaining({ description: 'Hello', action: undefined }));
  });

  it('with foreground toasts switched off a message in the foreground shows nothing', () => {
    setForegroundToastsEnabled(false);
    plugin.emit('messageReceived', { title: 'Quiet', data: { kind: 'broadcast', tour_id: 't1' } });
    expect(toast).not.toHaveBeenCalled();
  });

  it('a tapped message opens the page its data names, and nothing without a tour', () => {
    plugin.emit('messageTapped', { message: { data: { kind: 'advance_response', tour_id: 't1', venue_id: 'v1', category: 'Hospitality' } } });
    plugin.emit('messageTapped', { message: { data: { kind: 'advance_message' } } });
    expect(navigate.mock.calls).toEqual([['/advance?id=t1&venueId=v1&category=Hospitality']]);
  });
});

describe('signing out', () => {
  it('removes the row of the token this device was given', async () => {
    await unregisterCurrentDeviceToken();
    expect(backend.deletes).toEqual([]);
    await initPushNotifications();
    await vi.waitFor(() => expect(backend.upserts).toHaveLength(1));
    await unregisterCurrentDeviceToken();
    expect(backend.deletes).toEqual([['user-1', 'device-token-1']]);
  });
});

describe('off the phone', () => {
  it('nothing reaches the plug-ins when the shell reports no native platform', async () => {
    (window as unknown as { __TOURVANE_MOBILE__: { isNativePlatform: () => boolean } }).__TOURVANE_MOBILE__.isNativePlatform = () => false;
    await initPushNotifications();
    await unregisterCurrentDeviceToken();
    widgetGroupAuthListener()('SIGNED_IN', { access_token: 'a'.repeat(40), refresh_token: 'r', user: { id: 'user-1' } });
    await SharedAppGroup.setItem({ key: 'supabase_user_id', value: 'user-1' });
    expect([plugin.calls, group.calls, backend.timeZones, backend.upserts]).toEqual([[], [], [], []]);
  });
});

describe('the widget group', () => {
  const session = (user: string, token: string, refresh: string | null = 'refresh-' + token) => ({
    access_token: 'x'.repeat(30) + token.padStart(16, '0'),
    refresh_token: refresh ?? undefined,
    user: { id: user },
  });
  let online = true;
  const listen = () =>
    widgetGroupAuthListener({ isOnline: () => online, backendUrl: () => 'https://backend.test', backendPublicKey: () => 'public-key' });

  beforeEach(() => {
    online = true;
  });

  it('writes the four keys on sign-in and reads the address back', async () => {
    const listener = listen();
    listener('SIGNED_IN', session('user-1', 'tok1'));
    await listener.idle();
    expect(Object.fromEntries(group.items)).toEqual({
      supabase_url: 'https://backend.test',
      supabase_anon_key: 'public-key',
      supabase_refresh_token: 'refresh-tok1',
      supabase_user_id: 'user-1',
    });
  });

  it.each<[string, Array<[string, ReturnType<typeof session> | null]>, boolean, string[]]>([
    ['a repeated event is written once', [['SIGNED_IN', session('u1', 't1')], ['SIGNED_IN', session('u1', 't1')]], true,
      ['setItem:supabase_url', 'setItem:supabase_anon_key', 'setItem:supabase_refresh_token', 'setItem:supabase_user_id', 'getItem:supabase_url']],
    ['a refreshed token is written again', [['INITIAL_SESSION', session('u1', 't1', null)], ['TOKEN_REFRESHED', session('u1', 't2', null)]], true,
      ['setItem:supabase_url', 'setItem:supabase_anon_key', 'setItem:supabase_user_id', 'getItem:supabase_url',
        'setItem:supabase_url', 'setItem:supabase_anon_key', 'setItem:supabase_user_id', 'getItem:supabase_url']],
    ['signing out online clears the group', [['SIGNED_OUT', null]], true, ['clearAll']],
    ['a lost session online clears the group', [['TOKEN_REFRESHED', null]], true, ['clearAll']],
    ['signing out offline is ignored', [['SIGNED_OUT', null]], false, []],
    ['a lost session offline is ignored', [['TOKEN_REFRESHED', null]], false, []],
  ])('%s', async (_name, events, isOnline, calls) => {
    online = isOnline;
    group.items.set('supabase_url', 'https://backend.test');
    const listener = listen();
    for (const [event, value] of events) listener(event, value);
    await listener.idle();
    expect(group.calls).toEqual(calls);
  });

  it('a failing native call answers empty and is logged', async () => {
    group.failing = true;
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(await SharedAppGroup.getItem({ key: 'supabase_url' })).toEqual({ value: null });
    expect(warn).toHaveBeenCalledWith('[SharedAppGroup] native call failed:', 'getItem', 'native failure');
  });
});
