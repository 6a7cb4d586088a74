// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeAppLifecycle, type FakeAppLifecycle } from '../../foundation/native/testing/fakePlugins';
import { FOREGROUND_REFRESH_MS, deepLinkTarget, installMobileLifecycle, type MobileLifecycleDeps } from './mobileLifecycle';

describe('deep links', () => {
  it.each([
    ['the app scheme', 'tourvane://tourvane-tour?tour=t1&date=2026-07-05', '/tourvane-tour?tour=t1&date=2026-07-05'],
    ['a web address', 'https://app.example/tourvane-tour?date=2026-07-05&tour=a%20b', '/tourvane-tour?tour=a%20b&date=2026-07-05'],
    ['values that need encoding', 'tourvane://tourvane-tour?tour=x%26y&date=1', '/tourvane-tour?tour=x%26y&date=1'],
    ['no date', 'tourvane://tourvane-tour?tour=t1', null],
    ['another page', 'tourvane://tour-budget?tour=t1&date=2026-07-05', null],
    ['no address at all', 'not a link', null],
  ])('%s', (_case, url, target) => {
    expect(deepLinkTarget(url)).toBe(target);
  });
});

describe('the application inside the mobile shell', () => {
  let plugin: FakeAppLifecycle;
  type Recorded = { probe: ReturnType<typeof vi.fn<() => void>>; goBack: ReturnType<typeof vi.fn<() => void>>; navigate: ReturnType<typeof vi.fn<(path: string) => void>>; invalidateAll: ReturnType<typeof vi.fn<() => void>> };
  let deps: MobileLifecycleDeps & Recorded;
  let now: number;
  let history: number;

  beforeEach(() => {
    plugin = fakeAppLifecycle();
    now = 1_000_000;
    history = 1;
    deps = {
      plugin,
      android: true,
      probe: vi.fn<() => void>(),
      historyLength: () => history,
      goBack: vi.fn<() => void>(),
      navigate: vi.fn<(path: string) => void>(),
      invalidateAll: vi.fn<() => void>(),
      now: () => now,
    };
  });
  afterEach(() => vi.restoreAllMocks());

  const settle = () => new Promise((done) => setTimeout(done, 0));

  it('probes on every return to the foreground and refreshes cached queries at most every five minutes', async () => {
    installMobileLifecycle(deps);
    await settle();
    plugin.emit('appStateChange', { isActive: false });
    expect(deps.probe).not.toHaveBeenCalled();
    now += FOREGROUND_REFRESH_MS - 1;
    plugin.emit('appStateChange', { isActive: true });
    expect(deps.probe).toHaveBeenCalledTimes(1);
    expect(deps.invalidateAll).not.toHaveBeenCalled();
    now += 1;
    plugin.emit('appStateChange', { isActive: true });
    expect(deps.probe).toHaveBeenCalledTimes(2);
    expect(deps.invalidateAll).toHaveBeenCalledTimes(1);
    now += 60_000;
    plugin.emit('appStateChange', { isActive: true });
    expect(deps.invalidateAll).toHaveBeenCalledTimes(1);
  });

  it('walks back on Android while there is history, and minimises at the start', async () => {
    installMobileLifecycle(deps);
    await settle();
    plugin.emit('backButton', { canGoBack: true });
    history = 3;
    plugin.emit('backButton', { canGoBack: false });
    expect(deps.goBack).toHaveBeenCalledTimes(2);
    history = 1;
    plugin.emit('backButton', { canGoBack: false });
    await settle();
    expect(plugin.calls).toContain('minimizeApp');
  });

  it('leaves the back button alone on iOS', async () => {
    installMobileLifecycle({ ...deps, android: false });
    await settle();
    expect(plugin.calls).not.toContain('addListener:backButton');
  });

  it('opens a day-sheet link and logs any other', async () => {
    const info = vi.spyOn(console, 'info').mockImplementation(() => undefined);
    installMobileLifecycle(deps);
    await settle();
    plugin.emit('appUrlOpen', { url: 'tourvane://tourvane-tour?tour=t1&date=2026-07-05' });
    expect(deps.navigate).toHaveBeenCalledWith('/tourvane-tour?tour=t1&date=2026-07-05');
    plugin.emit('appUrlOpen', { url: 'tourvane://somewhere' });
    expect(info).toHaveBeenCalledWith('[deeplink] unrecognised url:', 'tourvane://somewhere');
    expect(deps.navigate).toHaveBeenCalledTimes(1);
  });

  it('stops listening once removed', async () => {
    const remove = installMobileLifecycle(deps);
    await settle();
    expect(plugin.listenerCount()).toBe(3);
    remove();
    await settle();
    expect(plugin.listenerCount()).toBe(0);
  });
});
