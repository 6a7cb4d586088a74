import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import ipcNames from '../../context/ipc-names.json';
import { CREDENTIAL_SERVICE, createProtectedStorage } from './protectedStorage';

type Call = { cmd: string; args: Record<string, string> };

/** A stand-in for the shell's bridge object with a credential store behind it. */
function installShell(options: { failing?: boolean; failingCommands?: string[] } = {}) {
  const vault = new Map<string, string>();
  const calls: Call[] = [];
  const bridge = {
    invoke: vi.fn(async (cmd: string, args: Record<string, string>) => {
      calls.push({ cmd, args });
      if (options.failing || options.failingCommands?.includes(cmd)) throw 'No credential store is reachable';
      const slot = `${args.service}/${args.account}`;
      if (cmd === 'plugin:credentials|get') return vault.get(slot) ?? null;
      if (cmd === 'plugin:credentials|set') vault.set(slot, args.value);
      if (cmd === 'plugin:credentials|delete') vault.delete(slot);
      return null;
    }),
    transformCallback: vi.fn(() => 1),
    convertFileSrc: (path: string) => path,
  };
  (window as unknown as Record<string, unknown>)[ipcNames.internalsObject] = bridge;
  return { vault, calls };
}

beforeEach(() => window.localStorage.clear());

afterEach(() => {
  delete (window as unknown as Record<string, unknown>)[ipcNames.internalsObject];
  vi.restoreAllMocks();
});

describe('protected storage in the desktop app', () => {
  it('keeps values in the credential store under the application service, never in local storage', async () => {
    const { vault, calls } = installShell();
    const storage = createProtectedStorage();
    await storage.setItem('tourvane-auth-session', '{"access_token":"secret-a"}');
    expect(vault.get(`${CREDENTIAL_SERVICE}/tourvane-auth-session`)).toBe('{"access_token":"secret-a"}');
    expect(calls[0]).toEqual({
      cmd: 'plugin:credentials|set',
      args: { service: CREDENTIAL_SERVICE, account: 'tourvane-auth-session', value: '{"access_token":"secret-a"}' },
    });

    // A new page (fresh storage object) reads it back from the store.
    const nextRun = createProtectedStorage();
    await expect(nextRun.getItem('tourvane-auth-session')).resolves.toBe('{"access_token":"secret-a"}');
    await nextRun.removeItem('tourvane-auth-session');
    expect(vault.size).toBe(0);
    await expect(nextRun.getItem('tourvane-auth-session')).resolves.toBeNull();
    expect(window.localStorage.length).toBe(0);
  });

  it('answers repeated reads from memory without another native call', async () => {
    const { calls } = installShell();
    const storage = createProtectedStorage();
    await storage.getItem('k');
    await storage.getItem('k');
    expect(calls.filter((call) => call.cmd === 'plugin:credentials|get')).toHaveLength(1);
  });

  it('falls back to memory for the run, with one warning, when the credential store fails', async () => {
    installShell({ failing: true });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const storage = createProtectedStorage();
    await storage.setItem('k', 'token-value');
    await storage.setItem('k2', 'token-value-2');
    await expect(storage.getItem('k')).resolves.toBe('token-value');
    expect(warn).toHaveBeenCalledTimes(1);
    expect(String(warn.mock.calls[0])).not.toContain('token-value');
    expect(window.localStorage.length).toBe(0);
  });

  it('still removes tokens of an earlier run from the store after it failed once in this run', async () => {
    const { vault } = installShell({ failingCommands: ['plugin:credentials|get'] });
    vault.set(`${CREDENTIAL_SERVICE}/tourvane-auth-session`, '{"refresh_token":"earlier-run"}');
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const storage = createProtectedStorage();
    await expect(storage.getItem('tourvane-auth-session')).resolves.toBeNull();
    await storage.removeItem('tourvane-auth-session');
    expect(vault.size).toBe(0);
  });
});

describe('protected storage in a browser', () => {
  it('keeps values in memory only', async () => {
    const storage = createProtectedStorage();
    await storage.setItem('k', 'v');
    await expect(storage.getItem('k')).resolves.toBe('v');
    await storage.removeItem('k');
    await expect(storage.getItem('k')).resolves.toBeNull();
    expect(window.localStorage.length).toBe(0);
    expect(createProtectedStorage().getItem('k')).resolves.toBeNull();
  });
});
