// A fresh SQLite file and SQL-service stand-in per test, removed afterwards.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { SQLiteAdapter, SQLITE_DATABASE } from '../adapters/sqlite';
import { SqliteCliService } from './sqliteCliService';

export interface TempSqlite {
  directory: string;
  service: SqliteCliService;
  adapter: SQLiteAdapter;
  /** Raw rows straight from the file, bypassing the adapter. */
  raw: (query: string, values?: Array<string | number | null>) => Promise<Record<string, unknown>[]>;
  dispose: () => Promise<void>;
}

export function createTempSqlite(directory = fs.mkdtempSync(path.join(os.tmpdir(), 'tourvane-store-'))): TempSqlite {
  const service = new SqliteCliService(directory);
  const adapter = new SQLiteAdapter(service);
  return {
    directory,
    service,
    adapter,
    raw: (query, values = []) => service.select(SQLITE_DATABASE, query, values),
    async dispose() {
      await service.close();
      fs.rmSync(directory, { recursive: true, force: true });
    },
  };
}
