// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { WriteLock } from './writeLock';

const delay = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

describe('WriteLock', () => {
  it('grants holders in request order even when earlier work is slower, and never overlaps them', async () => {
    const lock = new WriteLock();
    const events: string[] = [];
    let holders = 0;
    const work = (name: string, ms: number) =>
      lock.run(async () => {
        holders += 1;
        expect(holders).toBe(1);
        events.push(`start ${name}`);
        await delay(ms);
        events.push(`end ${name}`);
        holders -= 1;
        return name;
      });
    const results = await Promise.all([work('a', 20), work('b', 1), work('c', 5)]);
    expect(results).toEqual(['a', 'b', 'c']);
    expect(events).toEqual(['start a', 'end a', 'start b', 'end b', 'start c', 'end c']);
  });

  it('releases the lock when work fails, passing the failure to its caller only', async () => {
    const lock = new WriteLock();
    const failed = lock.run(() => Promise.reject(new Error('boom')));
    const next = lock.run(() => Promise.resolve('next'));
    await expect(failed).rejects.toThrow('boom');
    await expect(next).resolves.toBe('next');
  });

  it('lets the next holder go after the hold limit when a holder never finishes', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const lock = new WriteLock(20, 'Test');
    void lock.run(() => new Promise<never>(() => undefined));
    await expect(lock.run(() => Promise.resolve('after'))).resolves.toBe('after');
    expect(console.warn).toHaveBeenCalledWith('[Test] A write held the lock for more than 20 ms; letting the next write go');
  });
});
