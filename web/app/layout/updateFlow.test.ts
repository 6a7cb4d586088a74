// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { createProgressCounter, installUpdate, type DownloadProgressEvent, type UpdaterPort } from './updateFlow';

describe('download progress', () => {
  it.each<[string, DownloadProgressEvent[], number[]]>([
    ['known size', [{ event: 'Started', data: { contentLength: 200 } }, { event: 'Progress', data: { chunkLength: 50 } }, { event: 'Progress', data: { chunkLength: 101 } }], [0, 25, 76]],
    ['unknown size stays at 0', [{ event: 'Started', data: { contentLength: null } }, { event: 'Progress', data: { chunkLength: 50 } }], [0, 0]],
    ['finish reports nothing new', [{ event: 'Started', data: { contentLength: 10 } }, { event: 'Progress', data: { chunkLength: 10 } }, { event: 'Finished' }], [0, 100]],
  ])('%s', (_name, events, expected) => {
    const seen: number[] = [];
    const count = createProgressCounter((percent) => seen.push(percent));
    events.forEach(count);
    expect(seen).toEqual(expected);
  });
});

describe('installUpdate', () => {
  const update = { rid: 7, version: '2.0.0', date: null, body: null };
  function updater(overrides: Partial<UpdaterPort> = {}): UpdaterPort {
    return { check: vi.fn(async () => update), downloadAndInstall: vi.fn(async () => null), relaunch: vi.fn(async () => null), ...overrides };
  }

  it('downloads the update of the second check and relaunches', async () => {
    const port = updater();
    expect(await installUpdate(port, () => undefined)).toBe('relaunching');
    expect(port.downloadAndInstall).toHaveBeenCalledWith(7, expect.any(Function));
    expect(port.relaunch).toHaveBeenCalled();
  });

  it.each([
    ['the second check finds nothing', { check: vi.fn(async () => null) }, 'none'],
    ['the installation fails', { downloadAndInstall: vi.fn(async () => Promise.reject(new Error('bad signature'))) }, 'failed'],
  ] as const)('answers without relaunching when %s', async (_name, overrides, outcome) => {
    const port = updater(overrides as Partial<UpdaterPort>);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(await installUpdate(port, () => undefined)).toBe(outcome);
    expect(port.relaunch).not.toHaveBeenCalled();
  });
});
