// Every test of the store modules starts from nothing: an empty browser database, empty local storage, fresh tab locks, a new
// SQLite file, and a quiet console (the store logs one line per event).
import Dexie from 'dexie';
import { afterEach, beforeEach, vi } from 'vitest';
import { BROWSER_DATABASE } from '../browserDatabase';
import { installTabLockManager } from './tabLockManager';
import { createTempSqlite, type TempSqlite } from './tempSqlite';

/** Registers the per-test set-up and tear-down; answers the current test's SQLite file. */
export function freshStoresForEachTest(): () => TempSqlite {
  let temp: TempSqlite | null = null;
  beforeEach(async () => {
    for (const method of ['info', 'warn', 'error'] as const) vi.spyOn(console, method).mockImplementation(() => {});
    window.localStorage.clear();
    await Dexie.delete(BROWSER_DATABASE);
    // Locks held by an earlier test's store (a request left hanging) must not hold this one's.
    installTabLockManager();
    temp = createTempSqlite();
  });
  afterEach(async () => {
    await temp?.dispose();
    temp = null;
    vi.restoreAllMocks();
  });
  return () => {
    if (!temp) throw new Error('The SQLite file exists only while a test runs');
    return temp;
  };
}
