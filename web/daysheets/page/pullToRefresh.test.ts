import { describe, expect, it, vi } from 'vitest';
import { isPullDown, listenForPullDown } from './pullToRefresh';

describe('a pull-down on a touch screen', () => {
  it.each([
    ['a long pull from the top', 0, 100, 10, 200, true],
    ['exactly the distance', 0, 100, 100, 180, true],
    ['too short', 0, 100, 100, 170, false],
    ['started while scrolled down', 40, 100, 100, 300, false],
    ['a pull that drifts sideways', 0, 100, 10, 200, true],
    ['more across than down', 0, 100, 250, 200, false],
    ['a pull upwards', 0, 300, 100, 100, false],
  ])('%s', (_case, scrollTop, startY, endX, endY, pulled) => {
    expect(isPullDown({ startX: 100, startY, scrollTopAtStart: scrollTop }, endX, endY)).toBe(pulled);
  });

  const touch = (type: string, y: number | null) => {
    const event = new Event(type) as Event & { touches: Array<{ clientX: number; clientY: number }> };
    event.touches = y === null ? [] : [{ clientX: 50, clientY: y }];
    window.dispatchEvent(event);
  };

  it('asks for a refresh once per pull, and no longer once stopped', () => {
    const onPull = vi.fn();
    const stop = listenForPullDown(window, onPull);
    touch('touchstart', 10);
    touch('touchmove', 60);
    touch('touchmove', 120);
    touch('touchend', null);
    expect(onPull).toHaveBeenCalledTimes(1);
    touch('touchstart', 10);
    touch('touchmove', 40);
    touch('touchend', null);
    expect(onPull).toHaveBeenCalledTimes(1);
    stop();
    touch('touchstart', 10);
    touch('touchmove', 200);
    touch('touchend', null);
    expect(onPull).toHaveBeenCalledTimes(1);
  });
});
