// Test support: each test of the upload queue and the image cache runs against both stores, a fresh browser
// database and a real SQLite file, wired in as the store the services use; the network and uploader are fakes.
import { afterEach } from 'vitest';
import type { StorageAdapter } from '../adapters/contract';
import { IndexedDBAdapter } from '../adapters/indexeddb';
import { createBrowserDatabase } from '../browserDatabase';
import { freshStoresForEachTest } from '../testing/freshStores';
import { configureFileServices, resetFileServices } from './filesContext';

export type StoreKind = 'browser' | 'desktop';
export const STORE_KINDS: StoreKind[] = ['browser', 'desktop'];

/** Registers fresh stores per test; answers a function that opens the chosen one and wires it in. */
export function filesTestStores(): (kind: StoreKind) => Promise<StorageAdapter> {
  const temp = freshStoresForEachTest();
  let opened: StorageAdapter | null = null;
  afterEach(async () => {
    resetFileServices();
    if (opened instanceof IndexedDBAdapter) await opened.close();
    opened = null;
  });
  return async (kind) => {
    let adapter: StorageAdapter;
    if (kind === 'browser') {
      adapter = new IndexedDBAdapter(createBrowserDatabase());
    } else {
      adapter = temp().adapter;
    }
    await adapter.open();
    opened = adapter;
    configureFileServices({ store: async () => adapter, hasTable: () => true, canReachNetwork: () => true });
    return adapter;
  };
}

/** Every line one console method printed, joined with its arguments. */
export function logged(method: 'info' | 'warn' | 'error'): string[] {
  const spy = console[method] as unknown as { mock?: { calls: unknown[][] } };
  return (spy.mock?.calls ?? []).map((args) => args.map(String).join(' '));
}
