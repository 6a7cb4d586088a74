// Sign-in's view of the local database: the store's facade, whichever store (SQLite on the desktop,
// IndexedDB in a browser) is in use.
import { ensureDbReady, hasLocalTable, offlineDb, storeTableNames } from '../../store/offlineDb';
import type { AuthLocalStore } from './localStore';

export const offlineDbAuthStore: AuthLocalStore = {
  ready: async () => {
    await ensureDbReady();
  },
  hasTable: hasLocalTable,
  tableNames: storeTableNames,
  get: (table, key) => offlineDb.table(table).get(key),
  put: async (table, row) => {
    await offlineDb.table(table).put(row);
  },
  add: async (table, row) => {
    await offlineDb.table(table).add(row);
  },
  remove: (table, key) => offlineDb.table(table).delete(key),
  toArray: (table) => offlineDb.table(table).toArray(),
  count: (table) => offlineDb.table(table).count(),
  clear: (table) => offlineDb.table(table).clear(),
};
