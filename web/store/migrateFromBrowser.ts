// One-time copy of an older browser store into the desktop SQLite store, in batches of 100 rows with
// progress, so that the first desktop start keeps everything the user had (queued edits included).
import Dexie from 'dexie';
import { errorText, type StorageAdapter } from './adapters/contract';
import { getDataTableNames, getInternalTableNames } from './adapters/factory';
import { BROWSER_DATABASE } from './browserDatabase';
import { isMigrationComplete, markMigrationComplete, storeMigrationProgress } from './migrationState';
import { storePlatform } from './platform';

export const MIGRATION_BATCH_SIZE = 100;

export interface MigrationProgress {
  current: number;
  total: number;
  tableName: string;
  tableIndex: number;
  tableCount: number;
}

export interface MigrationResult {
  success: boolean;
  recordsMigrated: number;
  errors: string[];
}

const nothingToDo = (): MigrationResult => ({ success: true, recordsMigrated: 0, errors: [] });

export async function migrateIndexedDBToSQLite(
  adapter: StorageAdapter,
  onProgress?: (progress: MigrationProgress) => void,
  databaseName: string = BROWSER_DATABASE,
): Promise<MigrationResult> {
  if (!storePlatform().isDesktop() || isMigrationComplete()) return nothingToDo();

  let recordsMigrated = 0;
  let total = 0;
  let source: Dexie | null = null;
  try {
    if (!(await Dexie.exists(databaseName))) {
      markMigrationComplete();
      return nothingToDo();
    }
    // Opened without a declared schema: its tables are whatever the older store holds.
    source = new Dexie(databaseName);
    await source.open();
    const present = new Set(source.tables.map((table) => table.name));
    const tables = [...getDataTableNames(), ...getInternalTableNames()].filter((table) => present.has(table));

    for (const table of tables) total += await source.table(table).count();
    if (total === 0) {
      source.close();
      markMigrationComplete();
      return nothingToDo();
    }

    storeMigrationProgress({ total, current: 0, phase: 'migrating' });
    const errors: string[] = [];
    for (const [tableIndex, tableName] of tables.entries()) {
      const report = () => onProgress?.({ current: recordsMigrated, total, tableName, tableIndex, tableCount: tables.length });
      report();
      try {
        const rows = (await source.table(tableName).toArray()) as Record<string, unknown>[];
        for (let start = 0; start < rows.length; start += MIGRATION_BATCH_SIZE) {
          const batch = rows.slice(start, start + MIGRATION_BATCH_SIZE);
          await adapter.bulkPut(tableName, batch);
          recordsMigrated += batch.length;
          report();
          storeMigrationProgress({ total, current: recordsMigrated, phase: 'migrating', tableName });
        }
      } catch (error) {
        console.error('[Migration] Failed to migrate ' + tableName + ':', errorText(error));
        errors.push(`${tableName}: ${errorText(error)}`);
      }
    }

    source.close();
    markMigrationComplete();
    storeMigrationProgress({ total, current: recordsMigrated, phase: 'complete' });
    return { success: true, recordsMigrated, errors };
  } catch (error) {
    source?.close();
    const message = errorText(error);
    console.error('[Migration] Copy from the browser store failed:', message);
    storeMigrationProgress({ total, current: recordsMigrated, phase: 'failed', error: message });
    return { success: false, recordsMigrated, errors: [message] };
  }
}
