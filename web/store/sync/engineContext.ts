// What the synchronisation engine needs from its surroundings, in one place: the local store, the backend port
// (reachability, session, tables) and the neighbours it hands work to (file uploads, the full synchronisation,
// the cached-session restore). Start-up wires the real ones; tests hand in fakes or a real store of their own.
import type { StorageAdapter } from '../adapters/contract';
import { storeBackend, type StoreBackend } from '../backendPorts';
import { activeAdapter, ensureDbReady, hasLocalTable, storeInUseReady } from '../offlineDb';
import { runFullSync } from './fullSync';
import { settable } from '../settable';

export interface InitialSyncProgress {
  total: number;
  completed: number;
  current: string;
  inProgress: boolean;
  /** Records the running synchronisation has saved so far (moves page by page); absent before any run. */
  records?: number;
}

export interface SyncEngineHooks {
  /** The local store in use, opened. */
  store: () => Promise<StorageAdapter>;
  /** Waits for the local store; answers whether it is ready. */
  storeReady: () => Promise<boolean>;
  /** Whether the local store has a table of that name. */
  hasLocalTable: (table: string) => boolean;
  /** The file-upload queue's own drain, run after a reconnection. */
  processFileUploadQueue: () => Promise<unknown>;
  /** Re-establishes the session from the tokens kept in protected storage; answers whether it worked. */
  restoreCachedSession: () => Promise<boolean>;
  /** The full synchronisation of one user's data; answers whether it succeeded. */
  runFullSync: (userId: string) => Promise<boolean>;
  /** Progress listeners of the full synchronisation (kept by its module). */
  onInitialSyncProgress: ((listener: (progress: InitialSyncProgress) => void) => () => void) | null;
  /** Hydration of the permission tables (kept by the full-synchronisation module). */
  syncPermissionData: (() => Promise<{ success: string[]; failed: string[] }>) | null;
  /** Whether a full synchronisation is running (kept by the full-synchronisation module). */
  isSyncInProgress: () => boolean;
  /** Waits for a running full synchronisation, at most `timeoutMs`; never throws. */
  waitForSync: (timeoutMs?: number) => Promise<void>;
  /** Keeps images for offline use (the image cache); handed the addresses the full synchronisation found. */
  precacheImages: (urls: string[]) => Promise<unknown>;
  /** The start-up snapshot of the core tables, taken after the first full synchronisation (none on the desktop). */
  backupBootstrap: () => Promise<void>;
  /** Tells the user what a drain did that they did not ask for (the app shows it; the store never reaches a page). */
  notifyUser: (message: string) => void;
}

async function defaultStoreReady(): Promise<boolean> {
  try {
    if (!(await storeInUseReady())) return false;
    await ensureDbReady();
    return true;
  } catch {
    return false;
  }
}

const defaults: SyncEngineHooks = {
  store: activeAdapter,
  storeReady: defaultStoreReady,
  hasLocalTable,
  processFileUploadQueue: async () => undefined,
  restoreCachedSession: async () => false,
  runFullSync,
  onInitialSyncProgress: null,
  syncPermissionData: null,
  isSyncInProgress: () => false,
  waitForSync: async () => undefined,
  precacheImages: async () => undefined,
  backupBootstrap: async () => undefined,
  notifyUser: () => undefined,
};

const hooks = settable(defaults);

export const configureSyncEngine = hooks.configure;
export const syncHooks = hooks.current;
export const resetSyncEngineHooks = hooks.reset;

/** The backend port (tables, reachability, session, online flag), configured by start-up. */
export function syncBackend(): StoreBackend {
  return storeBackend();
}

/** The record's local table is updated only when the store has one. */
export function localTableOf(table: string): boolean {
  return hooks.current().hasLocalTable(table);
}
