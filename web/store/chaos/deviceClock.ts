// The wall clocks of the chaos run's devices. All devices share one process, so the run replaces the global
// `Date` by a virtual clock: it stands still while a step runs and moves only when the scheduler moves it
// between steps, so that a seed replays with the same timestamps' order. Each device reads the virtual time
// plus its own offset, which the run may set back or skew while the device runs.

const RealDate = Date;

export interface DeviceClocks {
  /** Every `Date` read from now on is `offsetMs` away from the virtual time. */
  use(offsetMs: number): void;
  /** Moves the virtual time on. */
  advance(ms: number): void;
  /** The virtual time, without any device's offset. */
  now(): number;
  /** Real time, whatever clock is in use (for the run's own bounds). */
  realNow(): number;
  /** Puts the real `Date` back. */
  restore(): void;
}

export function installDeviceClocks(startMs: number): DeviceClocks {
  let virtual = startMs;
  let offset = 0;
  class ShiftedDate extends RealDate {
    constructor(...args: unknown[]) {
      if (args.length === 0) super(virtual + offset);
      else super(...(args as [number]));
    }

    static override now(): number {
      return virtual + offset;
    }
  }
  globalThis.Date = ShiftedDate as DateConstructor;
  return {
    use: (offsetMs) => {
      offset = offsetMs;
    },
    advance: (ms) => {
      virtual += ms;
    },
    now: () => virtual,
    realNow: () => RealDate.now(),
    restore: () => {
      globalThis.Date = RealDate;
    },
  };
}
