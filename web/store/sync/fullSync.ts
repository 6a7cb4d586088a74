// The full synchronisation of a user's data is run by the sync engine; the entity interface only starts it.
// The engine registers its runner here, so `forceFullSync` works without importing the engine.

/** Local-storage key of the time (epoch milliseconds as text) of a user's last full synchronisation. */
export const LAST_FULL_SYNC_PREFIX = 'last_full_sync_';

export function lastFullSyncKey(userId: string): string {
  return LAST_FULL_SYNC_PREFIX + userId;
}

export type FullSyncRunner = (userId: string) => Promise<boolean>;

let runner: FullSyncRunner | null = null;

export function registerFullSync(run: FullSyncRunner | null): void {
  runner = run;
}

export async function runFullSync(userId: string): Promise<boolean> {
  if (!runner) {
    console.warn('[Sync] Full synchronisation is not available in this build');
    return false;
  }
  return runner(userId);
}
