import { afterEach, describe, expect, it, vi } from 'vitest';
import ipcNames from '../../context/ipc-names.json';
import { isAndroid, isDesktop, isMobile, isNativeMobile } from './platform';

type Runtime = { isNativePlatform: () => boolean; getPlatform: () => string } | undefined;

function setUp(desktop: boolean, mobileRuntime: Runtime, userAgent: string) {
  const target = window as unknown as Record<string, unknown>;
  if (desktop) target[ipcNames.internalsObject] = { invoke: async () => null };
  else delete target[ipcNames.internalsObject];
  if (mobileRuntime) target.__TOURVANE_MOBILE__ = mobileRuntime;
  else delete target.__TOURVANE_MOBILE__;
  vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue(userAgent);
}

const android = { isNativePlatform: () => true, getPlatform: () => 'android' };
const ios = { isNativePlatform: () => true, getPlatform: () => 'ios' };
const DESKTOP_UA = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)';
const IPHONE_UA = 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)';

describe('platform tests', () => {
  afterEach(() => {
    setUp(false, undefined, DESKTOP_UA);
    vi.restoreAllMocks();
  });

  it.each([
    ['desktop shell', true, undefined, DESKTOP_UA, [true, false, false, false]],
    ['desktop shell with a mobile-looking agent', true, android, IPHONE_UA, [true, false, false, false]],
    ['plain browser', false, undefined, DESKTOP_UA, [false, false, false, false]],
    ['phone browser', false, undefined, IPHONE_UA, [false, false, true, false]],
    ['native Android shell', false, android, DESKTOP_UA, [false, true, true, true]],
    ['native iOS shell', false, ios, IPHONE_UA, [false, true, true, false]],
  ] as const)('%s', (_, desktop, runtime, agent, expected) => {
    setUp(desktop, runtime, agent);
    expect([isDesktop(), isNativeMobile(), isMobile(), isAndroid()]).toEqual(expected);
  });
});
