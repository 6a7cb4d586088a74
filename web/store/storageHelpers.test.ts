// The browser storage helpers: persistence and quota, each question limited to 3000 ms.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { checkStorageQuota, requestPersistentStorage } from './offlineDb';

const never = () => new Promise<never>(() => undefined);
let logs: string[];

function useStorage(storage: Partial<StorageManager> | undefined) {
  Object.defineProperty(navigator, 'storage', { value: storage, configurable: true });
}

beforeEach(() => {
  logs = [];
  for (const method of ['info', 'warn', 'error'] as const) {
    vi.spyOn(console, method).mockImplementation((...args: unknown[]) => void logs.push(args.map(String).join(' ')));
  }
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  useStorage(undefined);
  vi.restoreAllMocks();
});

describe('requestPersistentStorage', () => {
  it.each([
    { name: 'already persistent', persisted: async () => true, persist: async () => false, answer: true, asked: false },
    { name: 'granted', persisted: async () => false, persist: async () => true, answer: true, asked: true },
    { name: 'denied', persisted: async () => false, persist: async () => false, answer: false, asked: true },
    { name: 'the persistence question hangs', persisted: never, persist: async () => true, answer: false, asked: false, log: 'Storage API timeout' },
    { name: 'the request hangs', persisted: async () => false, persist: never, answer: false, asked: true, log: 'Storage API timeout' },
  ])('$name', async ({ persisted, persist, answer, asked, log }) => {
    const persistSpy = vi.fn(persist);
    useStorage({ persisted, persist: persistSpy });
    const result = requestPersistentStorage();
    await vi.advanceTimersByTimeAsync(6000);
    expect(await result).toBe(answer);
    expect(persistSpy).toHaveBeenCalledTimes(asked ? 1 : 0);
    if (log) expect(logs.some((line) => line.includes(log))).toBe(true);
  });

  it('answers false where the platform has no storage manager', async () => {
    useStorage(undefined);
    expect(await requestPersistentStorage()).toBe(false);
  });
});

describe('checkStorageQuota', () => {
  it('logs used and quota in MB with two decimals and the share with one', async () => {
    useStorage({ estimate: async () => ({ usage: 5 * 1048576, quota: 300 * 1048576 }) });
    expect(await checkStorageQuota()).toEqual({ usage: 5 * 1048576, quota: 300 * 1048576 });
    expect(logs).toContain('[OfflineDB] Storage used 5.00 MB of 300.00 MB (1.7%)');
  });

  it('gives up after 3000 ms and answers null', async () => {
    useStorage({ estimate: never });
    const result = checkStorageQuota();
    await vi.advanceTimersByTimeAsync(2999);
    let settled = false;
    void result.then(() => (settled = true));
    await Promise.resolve();
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await result).toBeNull();
    expect(logs.some((line) => line.includes('Storage estimate timeout'))).toBe(true);
  });
});
