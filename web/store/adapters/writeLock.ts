// A first-in, first-out mutex: writers are granted the lock strictly in the order they asked for it, so queue
// entries, meta rows and data rows are never written half-interleaved. A holder that never finishes (work
// that waits on the lock it holds, a call that never answers) must not stop every later write: after the
// hold limit the next writer gets its turn and the overrun is logged.

export class WriteLock {
  private tail: Promise<void> = Promise.resolve();

  /** `holdLimitMs`: how long one holder may keep the others waiting (null: no limit). */
  constructor(
    private readonly holdLimitMs: number | null = null,
    private readonly component = 'WriteLock',
  ) {}

  /** Runs `work` once every earlier holder has finished; the lock is released even when `work` fails. */
  run<T>(work: () => Promise<T>): Promise<T> {
    let release: () => void = () => undefined;
    const turnOver = new Promise<void>((resolve) => {
      release = resolve;
    });
    const previous = this.tail;
    this.tail = turnOver;
    return previous.then(async () => {
      const limit = this.holdLimitMs;
      const timer =
        limit === null
          ? null
          : setTimeout(() => {
              console.warn(`[${this.component}] A write held the lock for more than ${limit} ms; letting the next write go`);
              release();
            }, limit);
      try {
        return await work();
      } finally {
        if (timer !== null) clearTimeout(timer);
        release();
      }
    });
  }
}
