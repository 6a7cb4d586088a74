// A small snapshot of the six core tables, kept off the desktop in the preferences store (local storage
// in a browser), so that a mobile web view whose database the system evicted can still show the user's
// artists and tours at the next start. The desktop's SQLite file needs no such copy.

export const BOOTSTRAP_BACKUP_KEY = 'tourvane_bootstrap_backup_v1';

export const BACKUP_FIELDS = {
  profiles: ['id', 'email', 'full_name', 'role', 'profile_image_url', 'current_timezone'],
  artists: ['id', 'name', 'owner_email', 'logo_url', 'is_deleted', 'deleted_at'],
  artist_members: ['id', 'artist_id', 'user_id', 'role', 'permission_level', 'email'],
  artist_permissions: ['id', 'artist_id', 'user_id', 'module', 'permission'],
  tours: ['id', 'name', 'artist_id', 'artist_name', 'start_date', 'end_date', 'is_archived', 'is_deleted'],
  tour_dates: ['id', 'tour_id', 'name', 'city', 'country', 'date', 'day_type', 'venue_type'],
} as const;

export type BackupTable = keyof typeof BACKUP_FIELDS;
type Row = Record<string, unknown>;
const TABLES = Object.keys(BACKUP_FIELDS) as BackupTable[];

export interface BootstrapSnapshot {
  savedAt: number;
  version: 1;
  tables: Partial<Record<BackupTable, Row[]>>;
}

/** What the snapshot needs from the local store. */
export interface SnapshotStore {
  hasTable(name: string): boolean;
  toArray(name: string): Promise<Row[]>;
  count(name: string): Promise<number>;
  bulkPut(name: string, rows: Row[]): Promise<unknown>;
}

export interface Preferences {
  get(key: string): Promise<string | null>;
  set(key: string, value: string): Promise<void>;
}

export const localStoragePreferences: Preferences = {
  get: async (key) => localStorage.getItem(key),
  set: async (key, value) => localStorage.setItem(key, value),
};

function cut(row: Row, fields: readonly string[]): Row {
  const kept: Row = {};
  for (const field of fields) if (field in row) kept[field] = row[field];
  return kept;
}

const isLocallyDeleted = (row: Row) => row._deleted === true || row._deleted === 1;

export interface RestoreAnswer {
  restored: boolean;
  reason?: 'critical_tables_populated' | 'no_backup' | 'error';
  counts?: Record<string, number>;
  restoredCounts?: Record<string, number>;
  savedAt?: number;
  error?: string;
}

export function createBootstrapBackup(store: SnapshotStore, preferences: Preferences, onDesktop: () => boolean) {
  async function countAll(): Promise<Record<string, number>> {
    const counts: Record<string, number> = {};
    for (const table of TABLES) counts[table] = await store.count(table).catch(() => 0);
    return counts;
  }

  async function backupBootstrap(): Promise<void> {
    if (onDesktop()) return;
    try {
      const tables: BootstrapSnapshot['tables'] = {};
      let rows = 0;
      for (const table of TABLES) {
        const kept = (await store.toArray(table)).filter((row) => !isLocallyDeleted(row)).map((row) => cut(row, BACKUP_FIELDS[table]));
        tables[table] = kept;
        rows += kept.length;
      }
      if (rows === 0) return;
      const snapshot: BootstrapSnapshot = { savedAt: Date.now(), version: 1, tables };
      await preferences.set(BOOTSTRAP_BACKUP_KEY, JSON.stringify(snapshot));
      console.info('[BootstrapBackup] Snapshot saved: ' + rows + ' rows across ' + TABLES.length + ' tables');
    } catch (error) {
      console.warn('[BootstrapBackup] Backup failed:', error);
    }
  }

  async function loadBootstrapBackup(): Promise<BootstrapSnapshot | undefined> {
    if (onDesktop()) return undefined;
    try {
      const text = await preferences.get(BOOTSTRAP_BACKUP_KEY);
      if (!text) return undefined;
      const snapshot = JSON.parse(text) as BootstrapSnapshot;
      return snapshot && typeof snapshot === 'object' && snapshot.tables ? snapshot : undefined;
    } catch {
      return undefined;
    }
  }

  async function restoreBootstrapIfMissing(): Promise<RestoreAnswer> {
    try {
      const counts = await countAll();
      if (counts.artists > 0 && counts.tours > 0) return { restored: false, reason: 'critical_tables_populated', counts };
      const snapshot = await loadBootstrapBackup();
      if (!snapshot) return { restored: false, reason: 'no_backup', counts };
      const restoredCounts: Record<string, number> = {};
      for (const table of TABLES) {
        const rows = snapshot.tables[table];
        if (!Array.isArray(rows) || rows.length === 0) continue;
        try {
          await store.bulkPut(table, rows);
          restoredCounts[table] = rows.length;
        } catch (error) {
          console.warn('[BootstrapBackup] Restore ' + table + ' failed:', error);
        }
      }
      const total = Object.values(restoredCounts).reduce((sum, n) => sum + n, 0);
      console.info(
        '[BootstrapBackup] Restored ' + total + ' rows from Preferences backup (saved ' + new Date(snapshot.savedAt).toISOString() + ')',
      );
      return { restored: true, counts, restoredCounts, savedAt: snapshot.savedAt };
    } catch (error) {
      return { restored: false, reason: 'error', error: error instanceof Error ? error.message : String(error) };
    }
  }

  async function logCacheDiagnostic(): Promise<Record<string, number | string>> {
    const counts: Record<string, number | string> = {};
    for (const table of TABLES) {
      if (!store.hasTable(table)) {
        counts[table] = 'no-table';
        continue;
      }
      try {
        counts[table] = await store.count(table);
      } catch (error) {
        counts[table] = 'err: ' + (error instanceof Error ? error.message : String(error));
      }
    }
    console.info('[CacheDiagnostic]', JSON.stringify(counts));
    return counts;
  }

  return { backupBootstrap, loadBootstrapBackup, restoreBootstrapIfMissing, logCacheDiagnostic };
}

/** Asks the web view to keep this site's storage; true, false, or undefined where it cannot be asked. */
export async function requestPersistentStorage(): Promise<boolean | undefined> {
  const storage = typeof navigator !== 'undefined' ? navigator.storage : undefined;
  if (!storage?.persist) return undefined;
  try {
    if (storage.persisted && (await storage.persisted())) {
      console.info('[BootstrapBackup] Storage already marked persistent');
      return true;
    }
    const granted = await storage.persist();
    console.info('[BootstrapBackup] Persistent storage request answered:', granted);
    return granted;
  } catch (error) {
    console.warn('[BootstrapBackup] Persistent storage request failed:', error);
    return undefined;
  }
}

export type BootstrapBackupService = ReturnType<typeof createBootstrapBackup>;
