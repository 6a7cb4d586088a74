// The application group that home-screen widgets read (backend address, key, refresh token, user id).
// Widgets exist only beside the native mobile shell; elsewhere each call does nothing and answers an
// empty result.
import { isNativeMobile } from '../../app/platform';

export interface SharedAppGroupApi {
  setItem(options: { key: string; value: string }): Promise<void>;
  getItem(options: { key: string }): Promise<{ value: string | null }>;
  removeItem(options: { key: string }): Promise<void>;
  clearAll(): Promise<void>;
  reloadWidgets(): Promise<void>;
}

function skipped(call: string): boolean {
  if (!isNativeMobile()) return true;
  console.warn('[SharedAppGroup] native call failed:', `${call} is not available in this build`);
  return true;
}

export const SharedAppGroup: SharedAppGroupApi = {
  setItem: async () => void skipped('setItem'),
  getItem: async () => (skipped('getItem'), { value: null }),
  removeItem: async () => void skipped('removeItem'),
  clearAll: async () => void skipped('clearAll'),
  reloadWidgets: async () => void skipped('reloadWidgets'),
};

/** The widget group's listener on the backend client's auth events: off the mobile shell it returns at once. */
export function widgetGroupAuthListener(group: SharedAppGroupApi = SharedAppGroup) {
  return (event: string): void => {
    if (!isNativeMobile()) return;
    if (event === 'SIGNED_OUT') void group.clearAll();
  };
}
