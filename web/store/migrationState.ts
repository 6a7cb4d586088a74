// Local-storage marks of the one-time copy from the browser store into SQLite.
import { storageGet, storageSet } from './webStorage';

export const MIGRATION_COMPLETE_KEY = 'sqlite_migration_complete';
export const MIGRATION_VERSION_KEY = 'sqlite_migration_version';
export const MIGRATION_PROGRESS_KEY = 'sqlite_migration_progress';
export const MIGRATION_VERSION = 1;

export type MigrationPhase = 'migrating' | 'complete' | 'failed';

export interface StoredMigrationProgress {
  total: number;
  current: number;
  phase: MigrationPhase;
  tableName?: string;
  error?: string;
}

const read = storageGet;
const write = storageSet;

export function isMigrationComplete(): boolean {
  return read(MIGRATION_COMPLETE_KEY) === 'true' && Number(read(MIGRATION_VERSION_KEY) ?? 0) >= MIGRATION_VERSION;
}

export function markMigrationComplete(): void {
  write(MIGRATION_COMPLETE_KEY, 'true');
  write(MIGRATION_VERSION_KEY, String(MIGRATION_VERSION));
}

export function storeMigrationProgress(progress: StoredMigrationProgress): void {
  write(MIGRATION_PROGRESS_KEY, JSON.stringify(progress));
}

export function readMigrationProgress(): StoredMigrationProgress | null {
  const text = read(MIGRATION_PROGRESS_KEY);
  if (!text) return null;
  try {
    return JSON.parse(text) as StoredMigrationProgress;
  } catch {
    return null;
  }
}
