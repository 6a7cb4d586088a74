// The mobile shell's application plug-in: the application's trips between background and foreground, the
// Android hardware back button, links that open the application, and minimising it. The shell exposes it
// as the plug-in "App"; the desktop program and a browser have none.
import { mobilePlugin } from '../platform';

export const APP_LIFECYCLE_PLUGIN_NAME = 'App';

export interface AppLifecycleEvents {
  /** The application came to the foreground (true) or left it (false). */
  appStateChange: { isActive: boolean };
  /** The Android back button; `canGoBack` is the web view's own answer. */
  backButton: { canGoBack: boolean };
  /** A link the application was opened with (its own scheme or an associated web address). */
  appUrlOpen: { url: string };
}

export interface PluginListenerHandle {
  remove(): Promise<void>;
}

export interface AppLifecyclePlugin {
  addListener<E extends keyof AppLifecycleEvents>(event: E, handler: (payload: AppLifecycleEvents[E]) => void): Promise<PluginListenerHandle>;
  /** Sends the application to the background (Android). */
  minimizeApp(): Promise<void>;
}

export function appLifecyclePlugin(): AppLifecyclePlugin | null {
  return mobilePlugin<AppLifecyclePlugin>(APP_LIFECYCLE_PLUGIN_NAME);
}
