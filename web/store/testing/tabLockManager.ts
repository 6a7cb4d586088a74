// The platform's lock manager (`navigator.locks`) for tests in Node, which has none: exclusive locks by name,
// granted in the order they were asked for, released when the holder's callback settles. One instance stands
// for one browser profile: every store loaded in the process (each a tab) shares it.
import type { TabLockManager } from '../sync/tabLocks';

export class InProcessLockManager implements TabLockManager {
  private readonly tails = new Map<string, Promise<void>>();
  /** Names asked for, in order (what a test may check). */
  readonly asked: string[] = [];

  request<T>(name: string, _options: { mode: 'exclusive' }, callback: () => Promise<T>): Promise<T> {
    this.asked.push(name);
    const previous = this.tails.get(name) ?? Promise.resolve();
    const held = previous.then(() => callback());
    const released = held.then(
      () => undefined,
      () => undefined,
    );
    this.tails.set(name, released);
    return held;
  }
}

/** Puts a fresh lock manager on `navigator` (null: none, as in a browser without one); answers it. */
export function installTabLockManager(manager: InProcessLockManager | null = new InProcessLockManager()): InProcessLockManager | null {
  Object.defineProperty(globalThis.navigator, 'locks', { value: manager ?? undefined, configurable: true, writable: true });
  return manager;
}
