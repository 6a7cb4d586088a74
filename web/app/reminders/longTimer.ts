// A timer for a moment any distance ahead. The page's timers hold at most 2^31 - 1 ms (about 24.8 days): a longer
// delay overflows and fires at once. Here a far moment is reached through a chain of shorter timers, each
// re-measured against the clock, so the callback runs once, at the moment.

export const MAX_TIMER_DELAY_MS = 2_147_483_647;

export interface LongTimer {
  cancel(): void;
}

export function startLongTimer(fireAtMs: number, callback: () => void, now: () => number = Date.now): LongTimer {
  let handle: ReturnType<typeof setTimeout> | undefined;
  let cancelled = false;
  const arm = () => {
    const remaining = Math.max(0, fireAtMs - now());
    handle = setTimeout(
      () => {
        if (cancelled) return;
        if (fireAtMs - now() > 0) arm();
        else callback();
      },
      Math.min(remaining, MAX_TIMER_DELAY_MS),
    );
  };
  arm();
  return {
    cancel() {
      cancelled = true;
      if (handle !== undefined) clearTimeout(handle);
    },
  };
}
