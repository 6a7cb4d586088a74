// A fake native mobile shell for unit tests: the runtime object the shell announces itself with, and its push
// and application-group plug-ins, recording every call.
import type { AppGroupPlugin } from '../../../foundation/native/appGroupPlugin';
import type { PushPermission, PushPlugin, PushPluginEvents } from '../../../foundation/native/pushPlugin';

type Handlers = { [E in keyof PushPluginEvents]: Array<(payload: PushPluginEvents[E]) => void> };

export interface FakePushPlugin extends PushPlugin {
  calls: string[];
  /** The permission checkPermissions answers, and the answer of a request. */
  permission: PushPermission;
  answerToRequest: PushPermission;
  /** The token register() hands out through the "registration" event. */
  token: string;
  emit<E extends keyof PushPluginEvents>(event: E, payload: PushPluginEvents[E]): void;
  listenerCount(): number;
}

export function fakePushPlugin(): FakePushPlugin {
  const handlers: Handlers = { registration: [], registrationError: [], messageReceived: [], messageTapped: [] };
  const plugin: FakePushPlugin = {
    calls: [],
    permission: 'granted',
    answerToRequest: 'granted',
    token: 'device-token-1',
    async checkPermissions() {
      plugin.calls.push('checkPermissions');
      return { receive: plugin.permission };
    },
    async requestPermissions() {
      plugin.calls.push('requestPermissions');
      return { receive: plugin.answerToRequest };
    },
    async register() {
      plugin.calls.push('register');
      plugin.emit('registration', { value: plugin.token });
    },
    async addListener(event, handler) {
      plugin.calls.push('addListener:' + event);
      (handlers[event] as Array<typeof handler>).push(handler);
      return { remove: async () => {} };
    },
    emit(event, payload) {
      for (const handler of handlers[event] as Array<(value: typeof payload) => void>) handler(payload);
    },
    listenerCount: () => Object.values(handlers).reduce((sum, list) => sum + list.length, 0),
  };
  return plugin;
}

export interface FakeAppGroup extends AppGroupPlugin {
  items: Map<string, string>;
  calls: string[];
  failing: boolean;
}

export function fakeAppGroup(): FakeAppGroup {
  const group: FakeAppGroup = {
    items: new Map(),
    calls: [],
    failing: false,
    async setItem({ key, value }) {
      record('setItem:' + key);
      group.items.set(key, value);
    },
    async getItem({ key }) {
      record('getItem:' + key);
      return { value: group.items.get(key) ?? null };
    },
    async removeItem({ key }) {
      record('removeItem:' + key);
      group.items.delete(key);
    },
    async clearAll() {
      record('clearAll');
      group.items.clear();
    },
    async reloadWidgets() {
      record('reloadWidgets');
    },
  };
  function record(call: string): void {
    group.calls.push(call);
    if (group.failing) throw new Error('native failure');
  }
  return group;
}

/** Announces a native mobile shell on `platform` with the given plug-ins; answers a function that removes it. */
export function installMobileShell(platform: 'ios' | 'android', plugins: Record<string, unknown>): () => void {
  const target = window as unknown as { __TOURVANE_MOBILE__?: unknown };
  target.__TOURVANE_MOBILE__ = { isNativePlatform: () => true, getPlatform: () => platform, plugins };
  return () => {
    delete target.__TOURVANE_MOBILE__;
  };
}
