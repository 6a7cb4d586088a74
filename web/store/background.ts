// Work that reads start without waiting for it (background refreshes and pulls). Tracked so that tests, and
// anything that must see a quiet store, can wait until it has finished.

const running = new Set<Promise<void>>();

export function inBackground(work: () => Promise<void>): void {
  const task: Promise<void> = work()
    .catch(() => undefined)
    .finally(() => running.delete(task));
  running.add(task);
}

/** Waits until every background task started so far (and any they start) has finished. */
export async function settleBackgroundWork(): Promise<void> {
  while (running.size > 0) await Promise.all([...running]);
}
