// The wall clocks of the chaos run's devices. All devices share one process, so the run shifts the global
// `Date` to the clock of the device that is working: each device reads its own offset from real time, and a
// device's clock can be set back while it runs (as network time does to a clock that ran fast).

const RealDate = Date;

export interface DeviceClocks {
  /** Every `Date` read from now on is `offsetMs` away from real time. */
  use(offsetMs: number): void;
  /** Real time, whatever clock is in use (for the run's own time bound). */
  realNow(): number;
  /** Puts the real `Date` back. */
  restore(): void;
}

export function installDeviceClocks(): DeviceClocks {
  let offset = 0;
  class ShiftedDate extends RealDate {
    constructor(...args: unknown[]) {
      if (args.length === 0) super(RealDate.now() + offset);
      else super(...(args as [number]));
    }

    static override now(): number {
      return RealDate.now() + offset;
    }
  }
  globalThis.Date = ShiftedDate as DateConstructor;
  return {
    use: (offsetMs) => {
      offset = offsetMs;
    },
    realNow: () => RealDate.now(),
    restore: () => {
      globalThis.Date = RealDate;
    },
  };
}
