import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import ipcNames from '../../../context/ipc-names.json';
import { openExternal } from './openExternal';

const SUPPORT = 'https://tourvane.example/support.html';

function installBridge(answer: (cmd: string) => Promise<unknown>) {
  const calls: Array<{ cmd: string; args: unknown }> = [];
  (window as unknown as Record<string, unknown>)[ipcNames.internalsObject] = {
    invoke: (cmd: string, args: unknown) => {
      calls.push({ cmd, args });
      return answer(cmd);
    },
    transformCallback: () => 0,
    convertFileSrc: (path: string) => path,
  };
  return calls;
}

let opened: ReturnType<typeof vi.fn>;
beforeEach(() => {
  opened = vi.fn();
  vi.spyOn(window, 'open').mockImplementation(opened as never);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});
afterEach(() => {
  delete (window as unknown as Record<string, unknown>)[ipcNames.internalsObject];
  vi.restoreAllMocks();
});

describe('openExternal', () => {
  it('asks the opener service on the desktop and opens no window', async () => {
    const calls = installBridge(async () => null);
    await openExternal(SUPPORT);
    expect(calls).toEqual([{ cmd: 'plugin:opener|open_url', args: { url: SUPPORT } }]);
    expect(opened).not.toHaveBeenCalled();
  });

  it('opens a new window when the opener refuses the address', async () => {
    installBridge(async () => Promise.reject('Not allowed to open url'));
    await openExternal(SUPPORT);
    expect(opened).toHaveBeenCalledWith(SUPPORT, '_blank', 'noopener,noreferrer');
  });

  it('opens a new window in a browser', async () => {
    await openExternal(SUPPORT);
    expect(opened).toHaveBeenCalledWith(SUPPORT, '_blank', 'noopener,noreferrer');
  });
});
