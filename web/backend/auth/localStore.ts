// What sign-in needs of the local store: a few internal tables (offline credentials, the cached
// session, the outbound queue), the profiles table and the ability to clear tables. The store's
// facade satisfies it (see wiring in `configureAuth`); tests use the in-memory version below.

export type Row = Record<string, unknown>;

export interface AuthLocalStore {
  /** Waits until the store is open; throws when it cannot be opened. */
  ready(): Promise<void>;
  hasTable(table: string): boolean;
  /** Every table of the store in use. */
  tableNames(): string[];
  get(table: string, key: string | number): Promise<Row | null>;
  put(table: string, row: Row): Promise<void>;
  /** Appends a row to an auto-numbered table (the outbound queue), which gives it a new key. */
  add(table: string, row: Row): Promise<void>;
  remove(table: string, key: string | number): Promise<void>;
  toArray(table: string): Promise<Row[]>;
  count(table: string): Promise<number>;
  clear(table: string): Promise<void>;
}

export const OFFLINE_CREDENTIALS = '_offline_credentials';
export const AUTH_CACHE = '_auth_cache';
export const SYNC_QUEUE = '_sync_queue';
export const CONFLICTS = '_conflicts';
export const FILE_UPLOAD_QUEUE = '_file_upload_queue';
export const PROFILES = 'profiles';

/** The key column of each internal table; data tables are keyed by `id`. */
const INTERNAL_KEYS: Record<string, string> = {
  [OFFLINE_CREDENTIALS]: 'email',
  [AUTH_CACHE]: 'key',
  [SYNC_QUEUE]: 'localId',
  [CONFLICTS]: 'id',
  [FILE_UPLOAD_QUEUE]: 'localId',
  _sync_meta: 'tableName',
  _image_cache: 'url',
  _schema_version: 'key',
};

export function keyColumn(table: string): string {
  return INTERNAL_KEYS[table] ?? 'id';
}

/** A complete in-memory store: the tests' stand-in for the local database. */
export function createMemoryAuthStore(tables: string[]): AuthLocalStore {
  const data = new Map<string, Map<string, Row>>(tables.map((table) => [table, new Map()]));
  let nextLocalId = 1;

  function tableOf(table: string): Map<string, Row> {
    const rows = data.get(table);
    if (!rows) throw new Error(`Table ${table} not found`);
    return rows;
  }

  return {
    ready: async () => {},
    hasTable: (table) => data.has(table),
    tableNames: () => [...data.keys()],
    get: async (table, key) => structuredClone(tableOf(table).get(String(key)) ?? null),
    put: async (table, row) => {
      tableOf(table).set(String(row[keyColumn(table)]), structuredClone(row));
    },
    add: async (table, row) => {
      const localId = nextLocalId++;
      tableOf(table).set(String(localId), { ...structuredClone(row), [keyColumn(table)]: localId });
    },
    remove: async (table, key) => {
      tableOf(table).delete(String(key));
    },
    toArray: async (table) => [...tableOf(table).values()].map((row) => structuredClone(row)),
    count: async (table) => tableOf(table).size,
    clear: async (table) => tableOf(table).clear(),
  };
}
