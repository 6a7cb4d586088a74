// Sign-in leans on parts of the front end that are built around it (the local store, the full
// synchronisation, push messages, page navigation). They are handed in once at start-up by
// `configureAuth`, so this module does not import them and tests can give small fakes.
import type { AuthLocalStore } from './localStore';

export interface AuthDependencies {
  localStore: AuthLocalStore | null;
  /** The full synchronisation for a user; answers whether it succeeded. */
  startFullSync: (userId: string) => Promise<boolean>;
  /** Records that the first full synchronisation after sign-in has completed. */
  markInitialSyncComplete: () => void;
  /** Removes this device's push token from the backend (a no-op on the desktop). */
  unregisterPushToken: () => Promise<void>;
  /** Loads a page address (sign-out sends the user to the landing page). */
  loadPage: (address: string) => void;
  /** Told after sign-in emptied local tables, so in-memory caches of them (hydration marks) are dropped. */
  onLocalTablesCleared: (tables: string[]) => void;
}

const defaults: AuthDependencies = {
  localStore: null,
  startFullSync: async () => false,
  markInitialSyncComplete: () => {},
  unregisterPushToken: async () => {},
  loadPage: (address) => window.location.assign(address),
  onLocalTablesCleared: () => {},
};

let current: AuthDependencies = { ...defaults };

export function configureAuth(dependencies: Partial<AuthDependencies>): void {
  current = { ...current, ...dependencies };
}

export function authDependencies(): AuthDependencies {
  return current;
}

/** Back to the unwired state (tests). */
export function resetAuthDependencies(): void {
  current = { ...defaults };
}

/** The local store when it is wired and has the table; logs and answers null otherwise. */
export async function storeWithTable(table: string, missingMessage?: string): Promise<AuthLocalStore | null> {
  const store = current.localStore;
  if (!store) {
    console.warn('[Auth] Local store is not configured yet');
    return null;
  }
  await store.ready();
  if (!store.hasTable(table)) {
    console.warn(missingMessage ?? `[Auth] ${table} table not found in database schema`);
    return null;
  }
  return store;
}
