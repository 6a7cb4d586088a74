// The mobile shell's preferences store: small text values kept by the device for the application, surviving
// a cold start. The shell exposes it as the plug-in "Preferences"; the desktop program and a browser have none
// (callers use the web view's local storage there).
import { mobilePlugin } from '../platform';

export const PREFERENCES_PLUGIN_NAME = 'Preferences';

export interface PreferencesPlugin {
  get(options: { key: string }): Promise<{ value: string | null }>;
  set(options: { key: string; value: string }): Promise<void>;
  remove(options: { key: string }): Promise<void>;
}

export function preferencesPlugin(): PreferencesPlugin | null {
  return mobilePlugin<PreferencesPlugin>(PREFERENCES_PLUGIN_NAME);
}
