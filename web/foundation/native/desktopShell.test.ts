import { afterEach, describe, expect, it, vi } from 'vitest';
import ipcNames from '../../../context/ipc-names.json';
import { Channel, fs, invoke, isDesktop, sql, updater, type DownloadEvent } from './desktopShell';

type Delivery = { index: number; message?: unknown; end?: boolean };

function installShell(answer: (cmd: string, args: unknown, options?: unknown) => unknown = () => null) {
  const callbacks = new Map<number, (value: unknown) => void>();
  let nextId = 1;
  const bridge = {
    invoke: vi.fn(async (cmd: string, args?: unknown, options?: unknown) => answer(cmd, args, options)),
    transformCallback: vi.fn((fn: (value: unknown) => void) => {
      const id = nextId++;
      callbacks.set(id, fn);
      return id;
    }),
    unregisterCallback: vi.fn((id: number) => callbacks.delete(id)),
    convertFileSrc: (path: string) => path,
  };
  (window as unknown as Record<string, unknown>)[ipcNames.internalsObject] = bridge;
  return { bridge, deliver: (id: number, value: Delivery) => callbacks.get(id)?.(value), callbacks };
}

afterEach(() => {
  delete (window as unknown as Record<string, unknown>)[ipcNames.internalsObject];
});

describe('native bindings', () => {
  it('detect the shell by its bridge object and refuse outside it', async () => {
    expect(isDesktop()).toBe(false);
    await expect(invoke('plugin:sql|load', { db: 'sqlite:tourvane.db' })).rejects.toThrow(/desktop app/);
    installShell();
    expect(isDesktop()).toBe(true);
  });

  it('send the command key with named arguments and map the answers', async () => {
    const { bridge } = installShell((cmd) => (cmd === 'plugin:sql|execute' ? [1, 42] : [{ count: 3 }]));
    await expect(sql.execute('sqlite:tourvane.db', 'INSERT INTO t VALUES (?)', ['a'])).resolves.toEqual({ rowsAffected: 1, lastInsertId: 42 });
    await expect(sql.select('sqlite:tourvane.db', 'SELECT COUNT(*) as count FROM t')).resolves.toEqual([{ count: 3 }]);
    expect(bridge.invoke.mock.calls[1]).toEqual(['plugin:sql|select', { db: 'sqlite:tourvane.db', query: 'SELECT COUNT(*) as count FROM t', values: [] }, undefined]);
  });

  it('write files as a raw body with the percent-encoded path in a header', async () => {
    const { bridge } = installShell();
    await fs.writeFile('/home/ann/Downloads/Tour report.pdf', 'hello');
    const [cmd, body, options] = bridge.invoke.mock.calls[0] as [string, Uint8Array, { headers: Record<string, string> }];
    expect(cmd).toBe('plugin:fs|write_file');
    expect(new TextDecoder().decode(body)).toBe('hello');
    expect(options.headers.path).toBe(encodeURIComponent('/home/ann/Downloads/Tour report.pdf'));
  });

  it('pass channel messages on in order, early ones waiting, and close after the end marker', async () => {
    const { deliver, callbacks } = installShell();
    const heard: number[] = [];
    const channel = new Channel<number>((message) => heard.push(message));
    expect(JSON.stringify({ onEvent: channel })).toBe(`{"onEvent":"__CHANNEL__:${channel.id}"}`);
    deliver(channel.id, { index: 1, message: 20 });
    deliver(channel.id, { index: 3, end: true });
    expect(heard).toEqual([]);
    deliver(channel.id, { index: 0, message: 10 });
    expect(heard).toEqual([10, 20]);
    expect(callbacks.has(channel.id)).toBe(true);
    deliver(channel.id, { index: 2, message: 30 });
    expect(heard).toEqual([10, 20, 30]);
    expect(callbacks.has(channel.id)).toBe(false);
  });

  it('report update download progress from the channel', async () => {
    let channelId = 0;
    const { deliver } = installShell((_cmd, args) => {
      channelId = Number(String(JSON.parse(JSON.stringify(args)).onEvent).split(':')[1]);
      return null;
    });
    const events: DownloadEvent[] = [];
    await updater.downloadAndInstall(7, (event) => events.push(event));
    deliver(channelId, { index: 0, message: { event: 'Started', data: { contentLength: 10 } } });
    deliver(channelId, { index: 1, message: '{"event":"Progress","data":{"chunkLength":10}}' });
    deliver(channelId, { index: 2, message: { event: 'Finished' } });
    expect(events.map((event) => event.event)).toEqual(['Started', 'Progress', 'Finished']);
  });
});
