// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { openLocalStoreWithin } from './localStoreOpening';

describe('openLocalStoreWithin', () => {
  let warn: ReturnType<typeof vi.spyOn>;
  let error: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    vi.useFakeTimers();
    warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });
  afterEach(() => {
    vi.useRealTimers();
    warn.mockRestore();
    error.mockRestore();
  });

  const never = () => new Promise<never>(() => undefined);
  const after = (ms: number, fail?: string) => () =>
    new Promise((resolve, reject) => setTimeout(() => (fail ? reject(new Error(fail)) : resolve(true)), ms));

  it('a store that never answers: ready exactly at the 3000 ms limit, with the timeout warning', async () => {
    const onReady = vi.fn();
    openLocalStoreWithin(never, { onReady, onFailure: vi.fn() });
    await vi.advanceTimersByTimeAsync(2999);
    expect(onReady).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(onReady).toHaveBeenCalledTimes(1);
    expect(warn).toHaveBeenCalledWith('[App] SQLite init safety timeout — proceeding anyway');
  });

  it('a store that opens in 200 ms: ready then, and no timeout warning ever', async () => {
    const onReady = vi.fn();
    openLocalStoreWithin(after(200), { onReady, onFailure: vi.fn() });
    await vi.advanceTimersByTimeAsync(200);
    expect(onReady).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(5000);
    expect(onReady).toHaveBeenCalledTimes(1);
    expect(warn).not.toHaveBeenCalled();
  });

  it.each([
    ['before', 100],
    ['after', 4000],
  ])('a failure %s the limit is kept as the warning and logged', async (_, failAt) => {
    const onReady = vi.fn();
    const onFailure = vi.fn();
    openLocalStoreWithin(after(failAt, 'disk I/O error'), { onReady, onFailure });
    await vi.advanceTimersByTimeAsync(5000);
    expect(onReady).toHaveBeenCalledTimes(1);
    expect(onFailure).toHaveBeenCalledWith('disk I/O error');
    expect(error).toHaveBeenCalledWith('[App] Failed to initialize database:', expect.any(Error));
  });

  it('after cancelling, nothing is reported any more', async () => {
    const onReady = vi.fn();
    const onFailure = vi.fn();
    const cancel = openLocalStoreWithin(after(100, 'late'), { onReady, onFailure });
    cancel();
    await vi.advanceTimersByTimeAsync(5000);
    expect(onReady).not.toHaveBeenCalled();
    expect(onFailure).not.toHaveBeenCalled();
  });
});
