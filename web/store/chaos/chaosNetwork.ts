// The chaos run's network. It carries one request at a time, whole (the answer read to its end), so that the
// order of the backend's work never depends on which answer comes back first. While devices work at once
// (an overlapping step), every request waits on its device's line until the run's scheduler chooses which
// device's request goes next (`interleave`): the backend then sees the devices' requests in an order the seed
// alone decides, and a write of one lands between the read and the write of another. Each device's own line
// can be cut (no request leaves), or arranged to lose the answer of one coming request (the backend did the
// work, the device never hears of it).
import { WriteLock } from '../adapters/writeLock';
import { sqliteScriptsInFlight } from '../testing/sqliteCliService';

export interface DeviceNetwork {
  cut: boolean;
  /** The answer of the n-th request from now is lost (0: none). */
  loseAnswerIn: number;
  /** The line is cut once this many more requests have been carried (0: never). */
  cutAfter: number;
  /** The device's name, as the step log shows the requests it made. */
  name: string;
}

export const NETWORK_FAILURE = 'Failed to fetch';

const compare = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

/** Statuses whose answer has no body. */
const WITHOUT_BODY = new Set([101, 204, 205, 304]);

/** A request waiting on its device's line for its turn. */
interface Waiting {
  device: DeviceNetwork;
  label: string;
  /** The whole request (address and body): what orders the waiting requests. */
  key: string;
  go: () => void;
}

const realSetImmediate = globalThis.setImmediate;
const realClearImmediate = globalThis.clearImmediate;
const turn = () => new Promise<void>((resolve) => realSetImmediate(resolve));
const tick = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** Turns of the event loop with nothing new before the devices count as waiting on the network only. */
const QUIET_TURNS = 8;

/**
 * Counts the callbacks scheduled with `setImmediate` and not run yet while devices work at once: the browser
 * store (fake IndexedDB) runs each step of its transactions so, and a device with one pending is not idle.
 */
function countImmediates(): { pending: () => number; restore: () => void } {
  let pending = 0;
  const cleared = new Set<unknown>();
  const counting = ((callback: (...args: unknown[]) => void, ...args: unknown[]) => {
    pending += 1;
    const handle = realSetImmediate(() => {
      pending -= 1;
      callback(...args);
    });
    return handle;
  }) as typeof setImmediate;
  globalThis.setImmediate = counting;
  globalThis.clearImmediate = ((handle: NodeJS.Immediate) => {
    if (handle && !cleared.has(handle)) {
      cleared.add(handle);
      pending -= 1;
    }
    realClearImmediate(handle);
  }) as typeof clearImmediate;
  return {
    pending: () => pending,
    restore: () => {
      globalThis.setImmediate = realSetImmediate;
      globalThis.clearImmediate = realClearImmediate;
    },
  };
}

export class ChaosNetwork {
  private readonly line = new WriteLock();
  /** Requests carried so far. */
  requests = 0;
  /** Requests waiting for their turn while devices work at once (null: carried in the order made). */
  private waiting: Waiting[] | null = null;
  private arrivals = 0;
  private pendingImmediates: () => number = () => 0;

  /** The fetch of a device on this network (`device` null: the run's own, never cut nor held). */
  fetchFor(device: DeviceNetwork | null): typeof fetch {
    return async (input, init) => {
      if (device?.cut) throw new TypeError(NETWORK_FAILURE);
      if (device && this.waiting) await this.waitForTurn(device, input, init);
      return this.line.run(async () => {
        if (device?.cut) throw new TypeError(NETWORK_FAILURE);
        this.requests += 1;
        const response = await fetch(input, init);
        const body = await response.arrayBuffer();
        if (device && device.cutAfter > 0) {
          device.cutAfter -= 1;
          if (device.cutAfter === 0) device.cut = true;
        }
        if (device && device.loseAnswerIn > 0) {
          device.loseAnswerIn -= 1;
          if (device.loseAnswerIn === 0) throw new TypeError(NETWORK_FAILURE);
        }
        return new Response(WITHOUT_BODY.has(response.status) ? null : body, {
          status: response.status,
          statusText: response.statusText,
          headers: response.headers,
        });
      });
    };
  }

  private waitForTurn(device: DeviceNetwork, input: Parameters<typeof fetch>[0], init: Parameters<typeof fetch>[1]): Promise<void> {
    const url = new URL(typeof input === 'string' ? input : input instanceof URL ? input.href : input.url);
    const label = `${device.name} ${init?.method ?? 'GET'} ${url.pathname.replace(/^\/(rest|auth)\/v1\//, '')}`;
    const key = `${label} ${url.search} ${typeof init?.body === 'string' ? init.body : ''}`;
    return new Promise((resolve) => {
      this.arrivals += 1;
      this.waiting?.push({ device, label, key, go: resolve });
    });
  }

  /**
   * Runs the devices' work (`work`, started one after the other at once) with their requests carried in the order `choose` picks
   * among those waiting, taken in the order of the devices' names and the requests themselves (never in the
   * order they happened to be made in); answers the requests carried,
   * as the step log names them. The choice is made only once every device is either done or waiting on the
   * network, so the same seed makes the same choices.
   */
  async interleave(
    work: Array<() => Promise<unknown>>,
    choose: (count: number) => number,
    /** Told the device's name before its request goes (its code runs on from there). */
    onTurn: (device: string) => void = () => undefined,
  ): Promise<{ carried: string[]; results: PromiseSettledResult<unknown>[] }> {
    const waiting: Waiting[] = [];
    this.waiting = waiting;
    const immediates = countImmediates();
    this.pendingImmediates = immediates.pending;
    const carried: string[] = [];
    let finished = 0;
    const all = Promise.allSettled(
      work.map((item) =>
        item().finally(() => {
          finished += 1;
        }),
      ),
    );
    try {
      for (;;) {
        await this.quiet(() => finished);
        if (waiting.length === 0) {
          if (finished === work.length) break;
          // Work still running that waits on neither (a timer): give it time.
          await tick();
          continue;
        }
        // In the order of the devices' names and the requests' own (two of one device may come in either order).
        const order = [...waiting].sort((a, b) => compare(a.key, b.key));
        const chosen = order[choose(order.length)];
        waiting.splice(waiting.indexOf(chosen), 1);
        carried.push(chosen.label);
        const before = this.requests;
        onTurn(chosen.device.name);
        chosen.go();
        // Carried whole before the next choice: the backend sees one request at a time.
        while (this.requests === before && !chosen.device.cut) await turn();
        await this.line.run(async () => undefined);
      }
      return { carried, results: await all };
    } finally {
      immediates.restore();
      this.pendingImmediates = () => 0;
      this.waiting = null;
      for (const left of waiting.splice(0)) left.go();
    }
  }

  /**
   * Waits until nothing moves: no request arriving, no work finishing, no SQLite statement on its way and no
   * step of the browser store's pending, for a few turns of the event loop in a row.
   */
  private async quiet(finished: () => number): Promise<void> {
    await tick();
    let calm = 0;
    let seen = `${this.arrivals}/${finished()}`;
    while (calm < QUIET_TURNS) {
      await turn();
      const now = `${this.arrivals}/${finished()}`;
      if (now !== seen || sqliteScriptsInFlight() > 0 || this.pendingImmediates() > 0) {
        seen = now;
        calm = 0;
      } else calm += 1;
    }
  }
}
