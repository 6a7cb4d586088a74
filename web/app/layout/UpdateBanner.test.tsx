import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { UpdateBanner } from './UpdateBanner';
import type { DownloadProgressEvent, UpdaterPort } from './updateFlow';

const update = { rid: 1, version: '1.4.0', date: '2026-12-01', body: 'Fixes' };

function fakeUpdater(overrides: Partial<UpdaterPort> = {}): UpdaterPort {
  return { check: vi.fn(async () => update), downloadAndInstall: vi.fn(async () => null), relaunch: vi.fn(async () => null), ...overrides };
}

async function passCheckDelay(ms = 5000) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('UpdateBanner', () => {
  it('asks the updater once, 5 s after opening, and offers the version', async () => {
    const updater = fakeUpdater();
    render(<UpdateBanner updater={updater} enabled />);
    await passCheckDelay(4999);
    expect(updater.check).not.toHaveBeenCalled();
    await passCheckDelay(1);
    expect(updater.check).toHaveBeenCalledTimes(1);
    expect(screen.getByText('Update Available')).toBeTruthy();
    expect(screen.getByText('Version 1.4.0 is ready to install')).toBeTruthy();
    await passCheckDelay(60000);
    expect(updater.check).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['no update', fakeUpdater({ check: vi.fn(async () => null) })],
    ['a failing check', fakeUpdater({ check: vi.fn(async () => Promise.reject(new Error('no endpoint'))) })],
  ])('shows nothing with %s', async (_name, updater) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    render(<UpdateBanner updater={updater} enabled />);
    await passCheckDelay();
    expect(screen.queryByText('Update Available')).toBeNull();
    if (_name === 'a failing check') expect(warn).toHaveBeenCalledWith('[Updater] Not available:', 'no endpoint');
  });

  it('never checks outside the desktop shell', async () => {
    const updater = fakeUpdater();
    render(<UpdateBanner updater={updater} enabled={false} />);
    await passCheckDelay(10000);
    expect(updater.check).not.toHaveBeenCalled();
  });

  it.each(['Later', 'Close'])('"%s" hides the banner', async (label) => {
    render(<UpdateBanner updater={fakeUpdater()} enabled />);
    await passCheckDelay();
    fireEvent.click(screen.getByRole('button', { name: label }));
    expect(screen.queryByText('Update Available')).toBeNull();
  });

  it('"Update Now" shows the download percentage, then relaunches', async () => {
    let emit: (event: DownloadProgressEvent) => void = () => undefined;
    let finish: () => void = () => undefined;
    const updater = fakeUpdater({
      downloadAndInstall: vi.fn((_rid: number, onEvent: (event: DownloadProgressEvent) => void) => {
        emit = onEvent;
        return new Promise<null>((resolve) => (finish = () => resolve(null)));
      }),
    });
    render(<UpdateBanner updater={updater} enabled />);
    await passCheckDelay();
    fireEvent.click(screen.getByRole('button', { name: 'Update Now' }));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(screen.getByText('Downloading... 0%')).toBeTruthy();
    act(() => {
      emit({ event: 'Started', data: { contentLength: 400 } });
      emit({ event: 'Progress', data: { chunkLength: 100 } });
    });
    expect(screen.getByText('Downloading... 25%')).toBeTruthy();
    await act(async () => {
      finish();
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(updater.relaunch).toHaveBeenCalled();
  });

  it('a failed installation offers "Update Now" again', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const updater = fakeUpdater({ downloadAndInstall: vi.fn(async () => Promise.reject(new Error('disk full'))) });
    render(<UpdateBanner updater={updater} enabled />);
    await passCheckDelay();
    fireEvent.click(screen.getByRole('button', { name: 'Update Now' }));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(screen.getByRole('button', { name: 'Update Now' })).toBeTruthy();
    expect(console.error).toHaveBeenCalledWith('[Updater] Update failed:', 'disk full');
    expect(updater.relaunch).not.toHaveBeenCalled();
  });
});
