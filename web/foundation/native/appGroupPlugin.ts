// The mobile shell's application-group plug-in: key-value storage shared with the home-screen widgets (the
// application group's protected storage) and a request to redraw them. The shell exposes it as the plug-in
// "SharedAppGroup"; the desktop program and a browser have none.
import { mobilePlugin } from '../platform';

export const APP_GROUP_PLUGIN_NAME = 'SharedAppGroup';

export interface AppGroupPlugin {
  setItem(options: { key: string; value: string }): Promise<void>;
  getItem(options: { key: string }): Promise<{ value: string | null }>;
  removeItem(options: { key: string }): Promise<void>;
  clearAll(): Promise<void>;
  reloadWidgets(): Promise<void>;
}

export function appGroupPlugin(): AppGroupPlugin | null {
  return mobilePlugin<AppGroupPlugin>(APP_GROUP_PLUGIN_NAME);
}
