// Which tables this device is pulling for the first time. Until a table's first pull has finished (or failed),
// an empty answer from it means "not here yet", not "there is none": pages ask this to show that they are
// loading rather than an empty list a user on the road would take as fact.
export type FirstPullState = 'pulling' | 'done' | 'failed';

const states = new Map<string, FirstPullState>();
const listeners = new Set<() => void>();

function settle(table: string, state: FirstPullState): void {
  if (states.get(table) === state) return;
  states.set(table, state);
  for (const listener of listeners) {
    try {
      listener();
    } catch (error) {
      console.error('[OfflineDB] First-pull listener failed:', error);
    }
  }
}

/** The table's first pull on this device: null when none was started in this run. */
export function firstPullState(table: string): FirstPullState | null {
  return states.get(table) ?? null;
}

/**
 * What the first pulls of `tables` say about an empty read of them: 'pulling' while any of them runs, 'failed'
 * when any of them failed (the empty answer is then not known to be the truth either), else null.
 */
export function firstPullsOutcome(tables: readonly string[]): 'pulling' | 'failed' | null {
  const seen = tables.map((table) => states.get(table));
  if (seen.includes('pulling')) return 'pulling';
  return seen.includes('failed') ? 'failed' : null;
}

/**
 * Runs `pull`, the first pull of `table` (it answers false, or throws, when the backend refused or failed it),
 * with the table marked as pulling meanwhile. A table once pulled stays done.
 */
export async function trackFirstPull(table: string, pull: () => Promise<boolean>): Promise<boolean> {
  if (states.get(table) !== 'done') settle(table, 'pulling');
  let ok = false;
  try {
    ok = await pull();
    return ok;
  } finally {
    if (states.get(table) !== 'done') settle(table, ok ? 'done' : 'failed');
  }
}

/** Calls `listener` whenever a table's first-pull state changes; answers the unsubscribe. */
export function onFirstPullChange(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Forgets the tables' states: their local copies were cleared (sign-out), so their next pull is a first one. */
export function forgetFirstPulls(tables: Iterable<string>): void {
  for (const table of tables) states.delete(table);
}
