// Bulk local writes of the full synchronisation run one after another: on the desktop store two bulk writes
// at once would contend for the one write lock, and in the browser they would interleave their pending tests.

let chain: Promise<unknown> = Promise.resolve();
let counter = 0;

/**
 * Runs `write` after every write queued before it. A failing write is logged and answers undefined; the
 * chain goes on with the next write either way.
 */
export function serializeWrite<T>(write: () => Promise<T>): Promise<T | undefined> {
  counter += 1;
  const number = counter;
  const run = chain.then(write).catch((error: unknown) => {
    console.error('[SyncEngine] Serialized write #' + number + ' failed:', error instanceof Error ? error.message : String(error));
    return undefined;
  });
  chain = run;
  return run;
}
