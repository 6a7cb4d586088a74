// The local database as the rest of the front end sees it: table objects by name over the store in use.
// The browser store opens at module load on every platform; on the desktop `initializeSQLiteIfNeeded`
// switches the facade to SQLite once, copying an older browser store over first.
import { errorText, type StorageAdapter } from './adapters/contract';
import { configureAdapterFactory, getAdapterType, getStorageAdapter } from './adapters/factory';
import { IndexedDBAdapter } from './adapters/indexeddb';
import type { SQLiteAdapter } from './adapters/sqlite';
import { createBrowserDatabase } from './browserDatabase';
import { migrateIndexedDBToSQLite, type MigrationProgress } from './migrateFromBrowser';
import { isMigrationComplete } from './migrationState';
import { storePlatform } from './platform';
import { BROWSER_MISSING_TABLES, INTERNAL_TABLE_SCHEMAS, OFFLINE_CREDENTIALS, TABLE_SCHEMAS } from './schema';
import { TableHandle } from './tableHandle';

const STORAGE_API_TIMEOUT_MS = 3000;

/** The browser database itself. */
export const dexieDb = createBrowserDatabase();
const browserAdapter = new IndexedDBAdapter(dexieDb);
let desktopAdapter: SQLiteAdapter | null = null;

configureAdapterFactory({
  isDesktop: () => storePlatform().isDesktop(),
  sqlService: () => storePlatform().sqlService,
  browserAdapter: () => browserAdapter,
});

function active(): StorageAdapter {
  return desktopAdapter ?? browserAdapter;
}

/** Whether the desktop store serves the facade. */
export function usingDesktopStore(): boolean {
  return desktopAdapter !== null;
}

/**
 * The name of the local database when other pages (browser tabs) may use it at the same time: the browser
 * store's. Null for the desktop store, which belongs to the one page of the program.
 */
export function sharedStoreName(): string | null {
  return desktopAdapter ? null : 'indexeddb:' + dexieDb.name;
}

/** Names of the tables the store in use has. */
export function storeTableNames(): string[] {
  const names = [...Object.keys(TABLE_SCHEMAS), ...Object.keys(INTERNAL_TABLE_SCHEMAS)];
  return desktopAdapter ? names : names.filter((name) => !BROWSER_MISSING_TABLES.has(name));
}

/** Whether the store in use has a table of that name (a "local table" of the entity interface). */
export function hasLocalTable(table: string): boolean {
  return storeTableNames().includes(table);
}

// ---- readiness ----

function withTimeout<T>(work: Promise<T>, ms: number, message: string): Promise<T> {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(message)), ms);
    work.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        clearTimeout(timer);
        reject(error instanceof Error ? error : new Error(String(error)));
      },
    );
  });
}

function storageManager(): StorageManager | null {
  return typeof navigator !== 'undefined' && navigator.storage ? navigator.storage : null;
}

export async function requestPersistentStorage(): Promise<boolean> {
  const storage = storageManager();
  if (!storage?.persist) return false;
  try {
    if (storage.persisted && (await withTimeout(storage.persisted(), STORAGE_API_TIMEOUT_MS, 'Storage API timeout'))) {
      console.info('[OfflineDB] Storage is already persistent');
      return true;
    }
    const granted = await withTimeout(storage.persist(), STORAGE_API_TIMEOUT_MS, 'Storage API timeout');
    console.info('[OfflineDB] Persistent storage request:', granted ? 'granted' : 'denied');
    return granted;
  } catch (error) {
    console.warn('[OfflineDB] Persistent storage request failed:', errorText(error));
    return false;
  }
}

export async function checkStorageQuota(): Promise<StorageEstimate | null> {
  const storage = storageManager();
  if (!storage?.estimate) return null;
  try {
    const estimate = await withTimeout(storage.estimate(), STORAGE_API_TIMEOUT_MS, 'Storage estimate timeout');
    const used = (estimate.usage ?? 0) / 1048576;
    const quota = (estimate.quota ?? 0) / 1048576;
    const percent = quota > 0 ? (used / quota) * 100 : 0;
    console.info(`[OfflineDB] Storage used ${used.toFixed(2)} MB of ${quota.toFixed(2)} MB (${percent.toFixed(1)}%)`);
    return estimate;
  } catch (error) {
    console.warn('[OfflineDB] Storage estimate failed:', errorText(error));
    return null;
  }
}

async function openBrowserDatabase(): Promise<boolean> {
  try {
    await dexieDb.open();
    console.info(`[OfflineDB] Browser database open (version ${dexieDb.verno}): ${dexieDb.tables.map((t) => t.name).join(', ')}`);
    if (!storePlatform().isDesktop()) {
      void requestPersistentStorage();
      void checkStorageQuota();
    }
    return true;
  } catch (error) {
    console.error('[OfflineDB] Failed to open the browser database:', errorText(error));
    return false;
  }
}

{
  const storage = storageManager();
  if (storage?.persist) {
    storage.persist().then(
      (granted) => console.info('[OfflineDB] Persistent storage:', granted ? 'granted' : 'denied'),
      () => console.info('[OfflineDB] Persistent storage:', 'denied'),
    );
  }
}

/** Settles once the browser database has opened: true on success, false on failure. */
export const dbReady: Promise<boolean> = openBrowserDatabase();

/** Waits for the store and reopens whichever store is in use when it was found closed. */
export async function ensureDbReady(): Promise<typeof offlineDb> {
  await dbReady;
  if (desktopAdapter) {
    if (!desktopAdapter.isOpen()) {
      console.info('[OfflineDB] SQLite was closed, reopening...');
      await desktopAdapter.open();
    }
  } else if (!dexieDb.isOpen()) {
    await dexieDb.open();
  }
  return offlineDb;
}

/** The adapter in use, opened. Every table object goes through here. */
export async function activeAdapter(): Promise<StorageAdapter> {
  if (!active().isOpen()) await ensureDbReady();
  return active();
}

// ---- desktop start-up ----

let storeChosen: () => void = () => undefined;
const chosen = new Promise<void>((resolve) => {
  storeChosen = resolve;
});

/**
 * Settles once the store the app uses is known: at once in a browser, on the desktop when the start-up step
 * below has switched to SQLite (or settled for the browser store). Work on the queue waits for it, so that
 * it never runs against a store about to be replaced.
 */
export async function storeInUseReady(): Promise<boolean> {
  if (storePlatform().isDesktop()) await chosen;
  return dbReady;
}

/** Desktop start-up step: answers whether the desktop store now serves the facade. */
export async function initializeSQLiteIfNeeded(onProgress?: (progress: MigrationProgress) => void): Promise<boolean> {
  try {
    return await chooseStore(onProgress);
  } finally {
    storeChosen();
  }
}

async function chooseStore(onProgress?: (progress: MigrationProgress) => void): Promise<boolean> {
  if (!storePlatform().isDesktop()) {
    console.info('[OfflineDB] Running in browser, using IndexedDB');
    return false;
  }
  try {
    const adapter = await getStorageAdapter();
    if (getAdapterType() !== 'sqlite') {
      console.warn('[OfflineDB] SQLite unavailable on the desktop — IndexedDB serves as the fallback store');
      return false;
    }
    if (!isMigrationComplete()) {
      try {
        await dbReady;
        const result = await migrateIndexedDBToSQLite(adapter, onProgress);
        console.info(
          `[OfflineDB] Copy from the browser store: ${result.success ? 'done' : 'failed'}, ` +
            `${result.recordsMigrated} records, ${result.errors.length} errors`,
        );
      } catch (error) {
        console.warn('[OfflineDB] Copy from the browser store failed (non-critical):', errorText(error));
      }
    }
    desktopAdapter = adapter as SQLiteAdapter;
    console.info('[OfflineDB] SQLite initialized successfully');
    return true;
  } catch (error) {
    console.error('[OfflineDB] Failed to initialize storage:', errorText(error));
    return false;
  }
}

export async function verifyOfflineCredentialsTable(): Promise<boolean> {
  try {
    const adapter = await activeAdapter();
    if (!(await adapter.tableExists(OFFLINE_CREDENTIALS))) return false;
    const count = await adapter.count(OFFLINE_CREDENTIALS);
    console.info(`[OfflineDB] Offline credentials table holds ${count} record(s)`);
    return true;
  } catch (error) {
    console.warn('[OfflineDB] Offline credentials table check failed:', errorText(error));
    return false;
  }
}

// ---- the facade ----

const handles = new Map<string, TableHandle>();

function table(name: string): TableHandle {
  let handle = handles.get(name);
  if (!handle) {
    handle = new TableHandle(name, activeAdapter);
    handles.set(name, handle);
  }
  return handle;
}

const facade = {
  table,
  isOpen: (): boolean => active().isOpen(),
  open: async (): Promise<void> => {
    await active().open();
  },
  close: (): Promise<void> => active().close(),
  get tables(): TableHandle[] {
    return storeTableNames().map(table);
  },
  // No `transaction` here: work handed to it reaches the tables through this facade, whose writes wait for
  // the very lock the transaction holds. Callers that need one unit use the adapter's own `transaction`,
  // whose work is handed the adapter to write with.
  /** Full sign-out: the desktop store clears every table of its file; the browser database is deleted. */
  delete: async (): Promise<void> => {
    if (desktopAdapter) {
      for (const name of await desktopAdapter.getTableNames()) await desktopAdapter.clear(name);
      return;
    }
    await dexieDb.delete();
  },
};

export type OfflineDb = typeof facade & { readonly [table: string]: unknown };

/** Table objects are also reachable as properties named after the table (`offlineDb._sync_queue`). */
export const offlineDb: OfflineDb = new Proxy(facade, {
  get(target, property, receiver) {
    if (typeof property === 'string' && !(property in target) && hasLocalTable(property)) return table(property);
    return Reflect.get(target, property, receiver) as unknown;
  },
}) as OfflineDb;

export default offlineDb;

/** Test support: back to the browser store. */
export function useBrowserStoreForTests(): void {
  desktopAdapter = null;
}
