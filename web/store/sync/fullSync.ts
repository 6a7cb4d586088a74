// The full synchronisation of a user's data is run by the sync engine; the entity interface only starts it.
// The engine registers its runner here, so `forceFullSync` works without importing the engine.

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
