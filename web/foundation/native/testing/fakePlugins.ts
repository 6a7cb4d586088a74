// Fake plug-ins of the native mobile shell for unit tests, each recording its calls. Install them with
// `installMobileShell` (backend/push/testing/fakeMobileShell.ts) under their plug-in names.
import type { AppLifecycleEvents, AppLifecyclePlugin } from '../appLifecyclePlugin';
import type { CameraPlugin, PhotoOptions } from '../cameraPlugin';
import type { FilesystemPlugin, SharePlugin, WriteFileOptions } from '../fileSharePlugins';
import type { LocalNotification, LocalNotificationsPlugin, NotificationPermission } from '../localNotificationsPlugin';
import type { PreferencesPlugin } from '../preferencesPlugin';

type Handlers = { [E in keyof AppLifecycleEvents]: Array<(payload: AppLifecycleEvents[E]) => void> };

export interface FakeAppLifecycle extends AppLifecyclePlugin {
  calls: string[];
  emit<E extends keyof AppLifecycleEvents>(event: E, payload: AppLifecycleEvents[E]): void;
  listenerCount(): number;
}

export function fakeAppLifecycle(): FakeAppLifecycle {
  let handlers: Handlers = { appStateChange: [], backButton: [], appUrlOpen: [] };
  const plugin: FakeAppLifecycle = {
    calls: [],
    async addListener(event, handler) {
      plugin.calls.push('addListener:' + event);
      (handlers[event] as Array<typeof handler>).push(handler);
      return {
        remove: async () => {
          handlers = { ...handlers, [event]: (handlers[event] as Array<typeof handler>).filter((h) => h !== handler) };
        },
      };
    },
    async minimizeApp() {
      plugin.calls.push('minimizeApp');
    },
    emit(event, payload) {
      for (const handler of handlers[event] as Array<(value: typeof payload) => void>) handler(payload);
    },
    listenerCount: () => Object.values(handlers).reduce((sum, list) => sum + list.length, 0),
  };
  return plugin;
}

export interface FakePreferences extends PreferencesPlugin {
  values: Map<string, string>;
}

export function fakePreferences(): FakePreferences {
  const values = new Map<string, string>();
  return {
    values,
    async get({ key }) {
      return { value: values.get(key) ?? null };
    },
    async set({ key, value }) {
      values.set(key, value);
    },
    async remove({ key }) {
      values.delete(key);
    },
  };
}

export interface FakeFiles extends FilesystemPlugin, SharePlugin {
  written: WriteFileOptions[];
  shared: Array<{ title?: string; url?: string; files?: string[] }>;
  /** Makes the next write fail. */
  failWrite: boolean;
}

/** The file system and the share sheet together: a shared file is one written before. */
export function fakeFiles(): FakeFiles {
  const files: FakeFiles = {
    written: [],
    shared: [],
    failWrite: false,
    async writeFile(options) {
      if (files.failWrite) throw new Error('disk full');
      files.written.push(options);
      return { uri: 'file:///cache/' + options.path };
    },
    async share(options) {
      files.shared.push(options);
      return {};
    },
  };
  return files;
}

export interface FakeCamera extends CameraPlugin {
  requests: PhotoOptions[];
  /** The photo handed out (base64 of a few bytes), or null for a cancelled photo. */
  photo: { base64String: string; format: string } | null;
}

export function fakeCamera(): FakeCamera {
  const camera: FakeCamera = {
    requests: [],
    photo: { base64String: btoa('jpeg-bytes'), format: 'jpeg' },
    async getPhoto(options) {
      camera.requests.push(options);
      if (!camera.photo) throw new Error('User cancelled photos app');
      return camera.photo;
    },
  };
  return camera;
}

export interface FakeLocalNotifications extends LocalNotificationsPlugin {
  calls: string[];
  pending: Map<number, LocalNotification>;
  permission: NotificationPermission;
  answerToRequest: NotificationPermission;
}

export function fakeLocalNotifications(): FakeLocalNotifications {
  const plugin: FakeLocalNotifications = {
    calls: [],
    pending: new Map(),
    permission: 'granted',
    answerToRequest: 'granted',
    async checkPermissions() {
      plugin.calls.push('checkPermissions');
      return { display: plugin.permission };
    },
    async requestPermissions() {
      plugin.calls.push('requestPermissions');
      return { display: plugin.answerToRequest };
    },
    async schedule({ notifications }) {
      for (const n of notifications) {
        plugin.calls.push('schedule:' + n.id);
        plugin.pending.set(n.id, n);
      }
    },
    async cancel({ notifications }) {
      for (const n of notifications) {
        plugin.calls.push('cancel:' + n.id);
        plugin.pending.delete(n.id);
      }
    },
  };
  return plugin;
}
