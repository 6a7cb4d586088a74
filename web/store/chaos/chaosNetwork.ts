// The chaos run's network. It carries one request at a time, whole (the answer read to its end), so that the
// order of the backend's work never depends on which answer comes back first. While devices work at once
// (an overlapping step, and every step while earlier work goes on), every request and every local
// transaction of the devices' stores waits on its device's line until the run's scheduler chooses which goes
// next (`supervise`): the backend sees the devices' requests, and the local databases their writes, in an
// order the seed alone decides, and a write of one lands between the read and the write of another. The
// scheduler may also hold an answer for a few steps: the backend did the work, the device hears of it later,
// while other steps edit, drain, pull and sync. Each device's own line can be cut (no request leaves), or
// arranged to lose the answer of one coming request (the backend did the work, the device never hears of it).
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

/** A request, or a local transaction, waiting on its device's line for its turn. */
interface Waiting {
  device: DeviceNetwork;
  label: string;
  /** The whole request (address and body), or what the transaction is: what orders the waiting ones. */
  key: string;
  /** A local transaction (it advances until it waits again) rather than a request (carried whole). */
  local: boolean;
  /** Lets it go; a request is told for how many steps its answer is held (0: none). */
  go: (holdSteps: number) => void;
}

/** An answer the backend gave that its device hears only some steps later. */
interface Held {
  device: DeviceNetwork;
  label: string;
  since: number;
  releaseAt: number;
  deliver: () => void;
}

/** Work of a device started in a step (see supervise). */
export interface DeviceWork {
  device: DeviceNetwork;
  run: () => Promise<unknown>;
  /** It may go on into later steps while its device waits for a held answer. */
  mayLinger: boolean;
}

/** What a step's work came to: settled, or still going on in later steps (its answer held). */
export type WorkResult = PromiseSettledResult<unknown> | { status: 'lingers' };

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
  /** Counts what moved (a request or transaction arriving, work ending, an answer delivered): see quiet. */
  private moves = 0;
  /** The step being supervised, and the answers held for later steps. */
  private step = 0;
  private readonly held: Held[] = [];
  /** Work of earlier steps still going on (its answer held). */
  private lingering: Array<{ device: DeviceNetwork; done: boolean; mayLinger: boolean }> = [];
  private pendingImmediates: () => number = () => 0;

  /** The fetch of a device on this network (`device` null: the run's own, never cut nor held). */
  fetchFor(device: DeviceNetwork | null): typeof fetch {
    return async (input, init) => {
      if (device?.cut) throw new TypeError(NETWORK_FAILURE);
      const turn = device && this.waiting ? await this.waitForTurn(device, input, init) : null;
      const response = await this.line.run(async () => {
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
      if (device && turn && turn.holdSteps > 0) {
        // The backend did the work; the device hears of it only when the scheduler delivers the answer.
        await new Promise<void>((deliver) => this.held.push({ device, label: turn.label, since: this.step, releaseAt: this.step + turn.holdSteps, deliver }));
      }
      return response;
    };
  }

  /**
   * A local transaction of a device (a write of the store) waits here while devices work at once, until the
   * scheduler lets it advance: which device's store changes first is the seed's choice, not the machine's.
   */
  localTurn(device: DeviceNetwork, what: string): Promise<void> | null {
    const waiting = this.waiting;
    if (!waiting) return null;
    const label = `${device.name} local ${what}`;
    return new Promise((resolve) => {
      this.moves += 1;
      waiting.push({ device, label, key: label, local: true, go: () => resolve() });
    });
  }

  /** Whether an answer to the device is held (its work waits for a later step). */
  holds(device: DeviceNetwork): boolean {
    return this.held.some((held) => held.device === device);
  }

  /** Whether work goes on from an earlier step, or an answer is held: the next step must be supervised. */
  get busy(): boolean {
    return this.held.length > 0 || this.lingering.some((item) => !item.done);
  }

  private waitForTurn(device: DeviceNetwork, input: Parameters<typeof fetch>[0], init: Parameters<typeof fetch>[1]): Promise<{ holdSteps: number; label: string }> {
    const url = new URL(typeof input === 'string' ? input : input instanceof URL ? input.href : input.url);
    const label = `${device.name} ${init?.method ?? 'GET'} ${url.pathname.replace(/^\/(rest|auth)\/v1\//, '')}`;
    const key = `${label} ${url.search} ${typeof init?.body === 'string' ? init.body : ''}`;
    return new Promise((resolve) => {
      this.moves += 1;
      this.waiting?.push({ device, label, key, local: false, go: (holdSteps) => resolve({ holdSteps, label }) });
    });
  }

  /**
   * Runs step `step`'s work (each item started one after the other at once) and whatever goes on from earlier
   * steps, letting requests and local transactions advance one at a time in the order `choose` picks among
   * those waiting, taken in the order of the devices' names and the requests themselves (never in the order
   * they happened to be made in). The choice is made only once everything is done or waiting (on the network,
   * a local transaction, a held answer), so the same seed makes the same choices. `holdFor`, when given, tells
   * for how many steps the answer of a request just carried is held (0: none): the device hears of it at the
   * start of that later step, or sooner when the step's other work cannot go on without it; work that waits
   * for it may go on into later steps (`mayLinger`). `releaseAll` delivers every held answer first. Answers
   * what each item came to and what advanced, as the step log names it.
   */
  async supervise(
    step: number,
    work: DeviceWork[],
    choose: (count: number) => number,
    /** Told the device's name before its request or transaction goes (its code runs on from there). */
    onTurn: (device: string) => void = () => undefined,
    { holdFor = null, releaseAll = false }: { holdFor?: (() => number) | null; releaseAll?: boolean } = {},
  ): Promise<{ carried: string[]; results: WorkResult[] }> {
    this.step = step;
    const waiting: Waiting[] = [];
    this.waiting = waiting;
    const immediates = countImmediates();
    this.pendingImmediates = immediates.pending;
    const carried: string[] = [];
    const releasing = this.held.filter((held) => releaseAll || held.releaseAt <= step);
    const deliver = (held: Held, early: string) => {
      this.held.splice(this.held.indexOf(held), 1);
      carried.push(`answer to ${held.label} held since #${held.since}${early}`);
      this.moves += 1;
      onTurn(held.device.name);
      held.deliver();
    };
    const items = work.map((item) => {
      const tracked = { device: item.device, done: false, mayLinger: item.mayLinger, result: null as PromiseSettledResult<unknown> | null };
      item.run().then(
        (value) => {
          tracked.result = { status: 'fulfilled', value };
        },
        (reason: unknown) => {
          tracked.result = { status: 'rejected', reason };
        },
      ).finally(() => {
        tracked.done = true;
        this.moves += 1;
      });
      return tracked;
    });
    try {
      for (;;) {
        await this.quiet();
        const due = releasing.shift();
        if (due) {
          if (this.held.includes(due)) deliver(due, '');
          continue;
        }
        if (waiting.length > 0) {
          // In the order of the devices' names and the requests' own (two of one device may come in either order).
          const order = [...waiting].sort((a, b) => compare(a.key, b.key));
          const chosen = order[choose(order.length)];
          waiting.splice(waiting.indexOf(chosen), 1);
          onTurn(chosen.device.name);
          if (chosen.local) {
            carried.push(chosen.label);
            chosen.go(0);
            continue;
          }
          const holdSteps = holdFor?.() ?? 0;
          carried.push(chosen.label + (holdSteps > 0 ? ` (answer held ${holdSteps})` : ''));
          const before = this.requests;
          chosen.go(holdSteps);
          // Carried whole before the next choice: the backend sees one request at a time.
          while (this.requests === before && !chosen.device.cut) await turn();
          await this.line.run(async () => undefined);
          continue;
        }
        // Done when every item (this step's and the earlier ones') ended or waits for an answer held for later.
        const open = [...items, ...this.lingering].filter((item) => !item.done && !(item.mayLinger && this.holds(item.device)));
        if (open.length === 0) break;
        const first = this.held[0];
        if (first) {
          // Work of this step cannot go on without a held answer (a lock its drain holds): it comes now.
          deliver(first, ', early');
          continue;
        }
        // Work still running that waits on none of these (a timer): give it time.
        await tick();
      }
      this.lingering = [...this.lingering, ...items].filter((item) => !item.done);
      return { carried, results: items.map((item) => item.result ?? { status: 'lingers' }) };
    } finally {
      immediates.restore();
      this.pendingImmediates = () => 0;
      this.waiting = null;
      for (const left of waiting.splice(0)) left.go(0);
    }
  }

  /**
   * Waits until nothing moves: no request arriving, no work finishing, no SQLite statement on its way and no
   * step of the browser store's pending, for a few turns of the event loop in a row.
   */
  private async quiet(): Promise<void> {
    await tick();
    let calm = 0;
    let seen = this.moves;
    while (calm < QUIET_TURNS) {
      await turn();
      const now = this.moves;
      if (now !== seen || sqliteScriptsInFlight() > 0 || this.pendingImmediates() > 0) {
        seen = now;
        calm = 0;
      } else calm += 1;
    }
  }
}
