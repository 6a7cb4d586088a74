// First-use hydration: the first read of a table in a page's life fills an empty local table from the backend
// (and waits for it), or starts an incremental pull of a table that already has rows. One hydration per table
// runs at a time; concurrent readers share it.
import { errorText } from './adapters/contract';
import { inBackground } from './background';
import { storeBackend } from './backendPorts';
import { firstPullState, forgetFirstPulls, trackFirstPull } from './firstPulls';
import { activeAdapter, dbReady, ensureDbReady, hasLocalTable } from './offlineDb';
import { hydrateTable, pullSync } from './sync/pull';

const hydrated = new Set<string>();
const inFlight = new Map<string, Promise<void>>();

export function isHydrated(table: string): boolean {
  return hydrated.has(table);
}

export function clearHydrationState(tables: Iterable<string>): void {
  const cleared = [...tables];
  for (const table of cleared) hydrated.delete(table);
  forgetFirstPulls(cleared);
}

/** The next read of each of `tables` whose first pull failed pulls it again (a page's "Try again"). */
export function retryFailedFirstPulls(tables: readonly string[]): void {
  for (const table of tables) if (firstPullState(table) === 'failed') hydrated.delete(table);
}

export function ensureHydrated(table: string): Promise<void> {
  if (hydrated.has(table)) return Promise.resolve();
  const running = inFlight.get(table);
  if (running) return running;
  const work = hydrate(table).finally(() => inFlight.delete(table));
  inFlight.set(table, work);
  return work;
}

async function hydrate(table: string): Promise<void> {
  const backend = storeBackend();
  try {
    await dbReady;
    if (!hasLocalTable(table)) {
      console.warn('[OfflineDB] Table ' + table + ' not in schema');
      return;
    }
    const count = await (await activeAdapter()).count(table);
    // A table whose first pull failed may hold rows made here since: it is pulled in full all the same.
    if ((count === 0 || firstPullState(table) === 'failed') && backend.canReachNetwork()) {
      await trackFirstPull(table, () => hydrateTable(table));
    } else if (backend.canReachNetwork()) {
      inBackground(() =>
        pullSync(table).catch((error: unknown) => console.warn('[OfflineDB] Pull of ' + table + ' failed:', errorText(error))),
      );
    }
    hydrated.add(table);
  } catch (error) {
    console.error('[OfflineDB] Hydration of ' + table + ' failed:', errorText(error));
    if (!backend.isOnline()) {
      try {
        await ensureDbReady();
      } catch {
        // The next read tries again.
      }
    }
    hydrated.add(table);
  }
}
