// Chooses the store once (a closed one is reopened): SQLite inside the desktop shell (falling back to IndexedDB when it cannot be opened),
// IndexedDB in a browser. Concurrent callers share one creation.
import { INTERNAL_TABLE_SCHEMAS, SCHEMA_VERSION, TABLE_SCHEMAS } from '../schema';
import { errorText, type AdapterKind, type StorageAdapter } from './contract';
import { IndexedDBAdapter } from './indexeddb';
import { SQLiteAdapter } from './sqlite';
import type { SqlService } from './sqlService';

export { SCHEMA_VERSION };

export interface AdapterFactoryOptions {
  isDesktop: () => boolean;
  sqlService: () => SqlService;
  /** The browser store's adapter: the very one the facade uses, so that every caller shares one instance. */
  browserAdapter: () => IndexedDBAdapter;
}

let options: AdapterFactoryOptions | null = null;
let current: StorageAdapter | null = null;
let creating: Promise<StorageAdapter> | null = null;

export function configureAdapterFactory(next: AdapterFactoryOptions): void {
  options = next;
}

/** Forgets the adapter in use (tests, and a fresh start after sign-out). */
export function resetStorageAdapter(): void {
  current = null;
  creating = null;
}

export function getStorageAdapter(): Promise<StorageAdapter> {
  if (current?.isOpen()) return Promise.resolve(current);
  if (!creating) {
    // A closed adapter is reopened, never replaced: every caller shares one instance, so one write lock.
    creating = (current ? reopen(current) : createAdapter()).then(
      (adapter) => {
        current = adapter;
        creating = null;
        return adapter;
      },
      (error: unknown) => {
        creating = null;
        throw error;
      },
    );
  }
  return creating;
}

async function reopen(adapter: StorageAdapter): Promise<StorageAdapter> {
  await adapter.open();
  return adapter;
}

async function createAdapter(): Promise<StorageAdapter> {
  if (!options) throw new Error('Storage adapter factory is not configured');
  if (options.isDesktop()) {
    const sqlite = new SQLiteAdapter(options.sqlService());
    try {
      await sqlite.open();
      console.info('[Storage] SQLite adapter ready');
      return sqlite;
    } catch (error) {
      console.warn('[Storage] SQLite failed, falling back to IndexedDB:', errorText(error));
    }
  }
  const browser = options.browserAdapter();
  await browser.open();
  return browser;
}

export function getAdapterType(): AdapterKind | null {
  return current?.kind ?? null;
}

export function getDataTableNames(): string[] {
  return Object.keys(TABLE_SCHEMAS);
}

export function getInternalTableNames(): string[] {
  return Object.keys(INTERNAL_TABLE_SCHEMAS);
}

declare global {
  interface Window {
    /** The store in use, for the desktop benchmarks and for inspecting a running program. */
    __storageAdapter?: typeof getStorageAdapter;
  }
}

if (typeof window !== 'undefined') window.__storageAdapter = getStorageAdapter;
