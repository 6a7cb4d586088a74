import { QueryClient } from '@tanstack/react-query';
import { act, cleanup, render, screen } from '@testing-library/react';
import { createMemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import ipcNames from '../../context/ipc-names.json';

const checkBackendReachable = vi.fn(async (_options: unknown) => true);
vi.mock('../backend/reachability', () => ({ checkBackendReachable: (options: unknown) => checkBackendReachable(options) }));
vi.mock('./wiring/auth', () => ({ auth: { me: async () => Promise.reject(new Error('Not authenticated')) } }));

// jsdom has no media queries; the toaster asks for the system colour scheme.
window.matchMedia ??= ((query: string) => ({
  matches: false,
  media: query,
  onchange: null,
  addListener: () => undefined,
  removeListener: () => undefined,
  addEventListener: () => undefined,
  removeEventListener: () => undefined,
  dispatchEvent: () => false,
})) as typeof window.matchMedia;

const { App } = await import('./App');
const { toast: pageToast } = await import('../foundation/ui/toaster');
const storeToast = await import('./toast/toastStore');
const { blockContextMenu } = await import('./bootstrap/windowGuards');
const { installMobileShell } = await import('../backend/push/testing/fakeMobileShell');
const { fakeAppLifecycle } = await import('../foundation/native/testing/fakePlugins');
const { APP_LIFECYCLE_PLUGIN_NAME } = await import('../foundation/native/appLifecyclePlugin');

function services(initializeLocalStore: () => Promise<unknown>) {
  return {
    router: createMemoryRouter([{ path: '/', element: <h1>Home page</h1> }]),
    queryClient: new QueryClient(),
    initializeLocalStore,
    bootstrapBackup: {
      backupBootstrap: vi.fn(async () => undefined),
      loadBootstrapBackup: vi.fn(async () => undefined),
      restoreBootstrapIfMissing: vi.fn(async () => ({ restored: false, reason: 'no_backup' as const })),
      logCacheDiagnostic: vi.fn(async () => ({})),
    },
    tourArtistId: async () => undefined,
  };
}

function onDesktop(yes: boolean) {
  const target = window as unknown as Record<string, unknown>;
  if (yes) target[ipcNames.internalsObject] = { invoke: async () => null, transformCallback: () => 0, convertFileSrc: (p: string) => p };
  else delete target[ipcNames.internalsObject];
}

describe('App start-up', () => {
  let warn: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    vi.useFakeTimers();
    warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  });
  afterEach(() => {
    cleanup();
    onDesktop(false);
    vi.useRealTimers();
    warn.mockRestore();
  });

  it('on the desktop a store that never answers shows "Initializing database..." for 3000 ms, then the home route', async () => {
    onDesktop(true);
    render(<App services={services(() => new Promise(() => undefined))} />);
    expect(screen.getByText('Initializing database...')).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(2999));
    expect(screen.queryByText('Home page')).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(screen.getByText('Home page')).toBeTruthy();
    expect(warn).toHaveBeenCalledWith('[App] SQLite init safety timeout — proceeding anyway');
    expect(checkBackendReachable).toHaveBeenCalledWith({ force: true });
  });

  it('on the desktop a store that opens in 200 ms draws the home route then, without the timeout warning', async () => {
    onDesktop(true);
    render(<App services={services(() => new Promise((done) => setTimeout(done, 200)))} />);
    await act(() => vi.advanceTimersByTimeAsync(200));
    expect(screen.getByText('Home page')).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(warn).not.toHaveBeenCalledWith('[App] SQLite init safety timeout — proceeding anyway');
  });

  it('in a browser it is ready at once and never opens the desktop store', async () => {
    const open = vi.fn(async () => true);
    render(<App services={services(open)} />);
    expect(screen.getByText('Home page')).toBeTruthy();
    expect(open).not.toHaveBeenCalled();
  });

  it('a failed store opening is kept as a warning logged at each render, and the app runs on', async () => {
    onDesktop(true);
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    render(<App services={services(async () => Promise.reject(new Error('disk full')))} />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByText('Home page')).toBeTruthy();
    expect(warn).toHaveBeenCalledWith('[App] Database initialization warning:', 'disk full');
    error.mockRestore();
  });

  it('a file dropped outside any drop zone is neither opened nor navigated to', () => {
    render(<App services={services(async () => true)} />);
    for (const type of ['dragover', 'drop']) {
      const event = new Event(type, { bubbles: true, cancelable: true });
      window.dispatchEvent(event);
      expect(event.defaultPrevented).toBe(true);
    }
  });
});

describe('toasts', () => {
  afterEach(() => {
    act(() => storeToast.dismiss());
    act(() => void pageToast.dismiss());
    cleanup();
  });

  it('draws page toasts in the toaster and the small store in its own viewport, keeping line breaks', async () => {
    render(<App services={services(async () => true)} />);
    act(() => {
      pageToast.warning('⚠️ Sent to 1 recipients, failed for 1\n\nErrors:\nb@x.test: bounced');
      storeToast.toast({ title: 'Could not save notes', description: 'offline', variant: 'destructive' });
    });
    const stored = await screen.findByText('Could not save notes');
    const viewport = document.querySelector('[data-toast-viewport]')!;
    expect(viewport.contains(stored)).toBe(true);
    // Bottom right, at most 420 px wide, from the small breakpoint up; at the top below it.
    for (const name of ['top-0', 'sm:bottom-0', 'sm:right-0', 'sm:max-w-[420px]']) expect(viewport.className).toContain(name);
    const toasters = document.querySelectorAll('[data-sonner-toaster]');
    expect(toasters).toHaveLength(1);
    expect(toasters[0].contains(stored)).toBe(false);
    const title = await screen.findByText(/Errors:/);
    expect(toasters[0].contains(title)).toBe(true);
    expect(title.textContent).toContain('\n\nErrors:\n');
    expect(title.className).toContain('whitespace-pre-line');
  });
});

describe('inside the mobile shell', () => {
  afterEach(cleanup);

  it('follows the shell: a day-sheet link opens the day sheet, a return to the foreground probes the backend', async () => {
    const plugin = fakeAppLifecycle();
    const removeShell = installMobileShell('android', { [APP_LIFECYCLE_PLUGIN_NAME]: plugin });
    try {
      const made = services(async () => true);
      made.router = createMemoryRouter([
        { path: '/', element: <h1>Home page</h1> },
        { path: '/tourvane-tour', element: <h1>Day sheet</h1> },
      ]);
      render(<App services={made} />);
      await act(async () => undefined);
      expect(plugin.calls).toEqual(expect.arrayContaining(['addListener:appStateChange', 'addListener:backButton', 'addListener:appUrlOpen']));
      act(() => plugin.emit('appUrlOpen', { url: 'tourvane://tourvane-tour?tour=t1&date=2026-07-05' }));
      await screen.findByRole('heading', { name: 'Day sheet' });
      expect(made.router.state.location.search).toBe('?tour=t1&date=2026-07-05');
      checkBackendReachable.mockClear();
      act(() => plugin.emit('appStateChange', { isActive: true }));
      expect(checkBackendReachable).toHaveBeenCalledWith({ force: true });
      cleanup();
      await act(async () => undefined);
      expect(plugin.listenerCount()).toBe(0);
    } finally {
      removeShell();
    }
  });
});

describe('desktop context menu', () => {
  it('is blocked once the guard is installed, and works again without it', () => {
    const remove = blockContextMenu(document);
    const blocked = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.body.dispatchEvent(blocked);
    expect(blocked.defaultPrevented).toBe(true);
    remove();
    const normal = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.body.dispatchEvent(normal);
    expect(normal.defaultPrevented).toBe(false);
  });
});
