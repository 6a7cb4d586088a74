import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { currentToasts, dismiss, subscribeToasts, toast } from './toastStore';

describe('small toast store', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    dismiss();
    vi.runAllTimers();
    vi.useRealTimers();
  });

  it('puts a new open toast first and keeps at most 20, dropping the oldest at once', () => {
    const ids = Array.from({ length: 21 }, (_, i) => toast({ title: `t${i}` }).id);
    const list = currentToasts();
    expect(list).toHaveLength(20);
    expect(list[0]).toMatchObject({ id: ids[20], title: 't20', open: true });
    expect(list.some((item) => item.id === ids[0])).toBe(false);
    expect(new Set(ids).size).toBe(21);
  });

  it.each([
    ['default', 5000],
    ['destructive', 10000],
  ] as const)('a %s toast closes after %i ms and leaves the list 5000 ms later', (variant, duration) => {
    const { id } = toast({ title: 'Saved', variant });
    vi.advanceTimersByTime(duration - 1);
    expect(currentToasts().find((item) => item.id === id)?.open).toBe(true);
    vi.advanceTimersByTime(1);
    expect(currentToasts().find((item) => item.id === id)?.open).toBe(false);
    vi.advanceTimersByTime(5000);
    expect(currentToasts().find((item) => item.id === id)).toBeUndefined();
  });

  it('update changes the same toast; dismiss twice schedules one removal; every subscriber sees the list', () => {
    const seen: number[] = [];
    const unsubscribe = subscribeToasts((list) => seen.push(list.length));
    const handle = toast({ title: 'Uploading', description: '1 of 3' });
    handle.update({ description: '2 of 3' });
    expect(currentToasts()[0]).toMatchObject({ id: handle.id, title: 'Uploading', description: '2 of 3', open: true });
    handle.dismiss();
    vi.advanceTimersByTime(3000);
    handle.dismiss();
    vi.advanceTimersByTime(2000);
    expect(currentToasts().find((item) => item.id === handle.id)).toBeUndefined();
    expect(seen.length).toBeGreaterThanOrEqual(4);
    unsubscribe();
  });

  it('dismiss without an id closes every toast', () => {
    toast({ title: 'a' });
    toast({ title: 'b' });
    dismiss();
    expect(currentToasts().every((item) => !item.open)).toBe(true);
  });
});
