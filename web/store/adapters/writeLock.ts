// A first-in, first-out mutex: writers are granted the lock strictly in the order they asked for it, so queue
// entries, meta rows and data rows are never written half-interleaved.

export class WriteLock {
  private tail: Promise<void> = Promise.resolve();

  /** Runs `work` once every earlier holder has finished; the lock is released even when `work` fails. */
  run<T>(work: () => Promise<T>): Promise<T> {
    const result = this.tail.then(work);
    this.tail = result.then(
      () => undefined,
      () => undefined,
    );
    return result;
  }
}
