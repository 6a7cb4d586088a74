// Platform tests asked by every page. They are evaluated at each call: the desktop shell injects its
// bridge before the first script runs, and a native mobile shell exposes its runtime the same way.
import { isDesktop } from './native/desktopShell';

export { isDesktop };

// Our mobile shell (not part of this build) announces itself with this object; without it every mobile
// test is false, which is also what the desktop must see.
interface NativeMobileRuntime {
  isNativePlatform?: () => boolean;
  getPlatform?: () => string;
  /** The shell's native plug-ins by name (foundation/native/ describes the ones the pages call). */
  plugins?: Record<string, unknown>;
}

function nativeMobileRuntime(): NativeMobileRuntime | undefined {
  if (typeof window === 'undefined') return undefined;
  return (window as unknown as { __TOURVANE_MOBILE__?: NativeMobileRuntime }).__TOURVANE_MOBILE__;
}

/** True inside the native mobile shell when it reports a native platform. */
export function isNativeMobile(): boolean {
  if (isDesktop()) return false;
  const runtime = nativeMobileRuntime();
  try {
    return Boolean(runtime?.isNativePlatform?.());
  } catch {
    return false;
  }
}

const MOBILE_USER_AGENT = /Android|webOS|iPhone|iPad|iPod|BlackBerry|IEMobile|Opera Mini/i;

export function isMobile(): boolean {
  if (isDesktop()) return false;
  if (isNativeMobile()) return true;
  return typeof navigator !== 'undefined' && MOBILE_USER_AGENT.test(navigator.userAgent);
}

export function isAndroid(): boolean {
  return isNativeMobile() && nativeMobileRuntime()?.getPlatform?.() === 'android';
}

/** iOS inside the native mobile shell: the only place where the back rewrite runs on real paths. */
export function isNativeIOS(): boolean {
  return isNativeMobile() && nativeMobileRuntime()?.getPlatform?.() === 'ios';
}

/** A native plug-in of the mobile shell by name; null off the mobile shell or when the shell lacks it. */
export function mobilePlugin<T>(name: string): T | null {
  if (!isNativeMobile()) return null;
  const plugin = nativeMobileRuntime()?.plugins?.[name];
  return plugin ? (plugin as T) : null;
}
