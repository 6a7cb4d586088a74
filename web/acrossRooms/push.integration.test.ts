// Push inside a (fake) mobile shell against the running local backend: the device's token row is upserted
// on its token, the profile gets the device's time zone, and sign-out's unregistering removes the row.
import { afterAll, describe, expect, it, vi } from 'vitest';
import { newTestAccount, setUpOnceForEveryTest, startOnLocalBackendWithNewAccount } from '../store/testing/localBackend';
import { APP_GROUP_PLUGIN_NAME } from '../foundation/native/appGroupPlugin';
import { PUSH_PLUGIN_NAME } from '../foundation/native/pushPlugin';
import { fakeAppGroup, fakePushPlugin, installMobileShell } from '../backend/push/testing/fakeMobileShell';

type ClientModule = typeof import('../backend/client');
type PushModule = typeof import('../backend/push/pushNotifications');

let client: ClientModule;
let push: PushModule;
let userId: string;
const plugin = fakePushPlugin();
const removeShell = installMobileShell('ios', { [PUSH_PLUGIN_NAME]: plugin, [APP_GROUP_PLUGIN_NAME]: fakeAppGroup() });
const { email, password } = newTestAccount('push');
const FIRST_SEEN = new Date('2027-03-01T08:00:00.000Z');

setUpOnceForEveryTest(async () => {
  await startOnLocalBackendWithNewAccount({ email, password });
  client = await import('../backend/client');
  // The shared client object wires push's backend (the profile's time zone goes through the entity interface).
  await import('../app/wiring/appClient');
  push = await import('../backend/push/pushNotifications');
  // Signing in starts push by itself (the backend client's auth events).
  push.configurePush({ timeZone: () => 'America/Chicago', now: () => FIRST_SEEN });
  plugin.token = `device-${crypto.randomUUID()}`;
  const { data, error } = await client.supabase.auth.signInWithPassword({ email, password });
  if (error || !data.user) throw new Error(`Sign-in failed: ${error?.message}`);
  userId = data.user.id;
});
afterAll(() => removeShell());

async function tokenRows(token: string) {
  const { data, error } = await client.supabase.from('device_push_tokens').select('user_id, token, platform, last_seen_at').eq('token', token);
  if (error) throw new Error(error.message);
  return data;
}

describe('push against the local backend', () => {
  it('signing in saves the token once per token, the time zone on the profile, and removes the row at sign-out', async () => {
    // Registration follows the time zone's write through the store: on a loaded machine that takes seconds.
    await vi.waitFor(async () => expect(await tokenRows(plugin.token)).toEqual([
      { user_id: userId, token: plugin.token, platform: 'ios', last_seen_at: FIRST_SEEN.toISOString() },
    ]), { timeout: 30000, interval: 100 });
    const profile = await client.supabase.from('profiles').select('current_timezone').eq('id', userId).single();
    expect(profile.data).toEqual({ current_timezone: 'America/Chicago' });

    // The device registers again later: the same row is brought up to date.
    const later = new Date('2027-03-02T08:00:00.000Z');
    push.configurePush({ now: () => later });
    await plugin.register();
    await vi.waitFor(async () => expect((await tokenRows(plugin.token)).map((row) => row.last_seen_at)).toEqual([later.toISOString()]));

    await push.unregisterCurrentDeviceToken();
    expect(await tokenRows(plugin.token)).toEqual([]);
  });
});
