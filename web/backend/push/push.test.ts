import { afterEach, describe, expect, it, vi } from 'vitest';
import { pushTapAddress, type PushData } from './pushRouting';
import { getForegroundToastsEnabled, initPushNotifications, pushAuthListener, setForegroundToastsEnabled, unregisterCurrentDeviceToken } from './pushNotifications';
import { SharedAppGroup } from './sharedAppGroup';
import { sendTestPushToSelf } from './testPush';

afterEach(() => {
  vi.restoreAllMocks();
  window.localStorage.clear();
});

describe('pushTapAddress', () => {
  it.each<[string, PushData | null, string | null]>([
    ['no data', null, null],
    ['no tour', { kind: 'broadcast' }, null],
    ['unknown kind', { kind: 'other', tour_id: 't1' }, null],
    ['advance response, all parts', { kind: 'advance_response', tour_id: 't 1', venue_id: 'v/1', category: 'Hospitality & Catering' },
      '/advance?id=t%201&venueId=v%2F1&category=Hospitality%20%26%20Catering'],
    ['advance message, tour only', { kind: 'advance_message', tour_id: 't1' }, '/advance?id=t1'],
    ['schedule change with a date and no show date id', { kind: 'schedule_change', tour_id: 't1', venue_date: '2027-03-01' },
      '/tourvane-tour?id=t1&date=2027-03-01'],
    ['broadcast with both', { kind: 'broadcast', tour_id: 't1', venue_date: '2027-03-01', venue_id: 'v1' }, '/tourvane-tour?id=t1&date=2027-03-01&venueId=v1'],
  ])('%s', (_name, data, address) => {
    expect(pushTapAddress(data)).toBe(address);
  });
});

describe('push off the mobile shell', () => {
  it('asks nothing, stores no token and writes no widget key', async () => {
    const fetchSpy = vi.spyOn(globalThis, 'fetch');
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    await initPushNotifications();
    await unregisterCurrentDeviceToken();
    await SharedAppGroup.setItem({ key: 'supabase_user_id', value: 'u1' });
    expect(await SharedAppGroup.getItem({ key: 'supabase_user_id' })).toEqual({ value: null });
    setForegroundToastsEnabled(false);
    expect(getForegroundToastsEnabled()).toBe(true);
    expect(fetchSpy).not.toHaveBeenCalled();
    expect(setItem).not.toHaveBeenCalled();
  });

  it('starts push once per signed-in user, on sign-in and the first session only', () => {
    const start = vi.fn(async () => {});
    const listen = pushAuthListener(start);
    const events: Array<[string, string | null]> = [
      ['INITIAL_SESSION', null], ['TOKEN_REFRESHED', 'u1'], ['SIGNED_IN', 'u1'], ['INITIAL_SESSION', 'u1'],
      ['SIGNED_OUT', null], ['SIGNED_IN', 'u2'], ['SIGNED_IN', 'u2'],
    ];
    for (const [event, id] of events) listen(event, id ? { user: { id } } : null);
    expect(start).toHaveBeenCalledTimes(2);
  });
});

describe('sendTestPushToSelf', () => {
  it('refuses without a user and sends the test message to oneself', async () => {
    const invoke = vi.fn(async () => ({ data: { total: 1 }, error: null }));
    await expect(sendTestPushToSelf({ invoke }, null)).rejects.toThrow('Not signed in');
    expect(await sendTestPushToSelf({ invoke }, 'u1')).toEqual({ total: 1 });
    expect(invoke).toHaveBeenCalledWith('send-push', {
      user_ids: ['u1'], title: 'Test push', body: 'If you can see this, the pipeline is alive.', data: { source: 'debug-test-button' },
    });
  });

  it('throws the function\'s error', async () => {
    const invoke = async () => ({ data: null, error: new Error('The push delivery provider is not configured') });
    await expect(sendTestPushToSelf({ invoke }, 'u1')).rejects.toThrow('not configured');
  });
});
