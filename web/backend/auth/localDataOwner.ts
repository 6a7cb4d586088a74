// The local store holds one account's records at a time. Whoever signs in on this device claims it:
// a different account first has the previous account's unsent work set aside (it returns to the
// queue when that account signs in again) and every record table emptied, so it never sees the
// previous account's records and nothing unsent is lost.
import { authDependencies } from './dependencies';
import {
  AUTH_CACHE,
  CONFLICTS,
  FILE_UPLOAD_QUEUE,
  OFFLINE_CREDENTIALS,
  SYNC_QUEUE,
  keyColumn,
  type AuthLocalStore,
  type Row,
} from './localStore';
import { CURRENT_SESSION_KEY } from './sessionCache';

export const LOCAL_DATA_OWNER_KEY = 'tvn_local_data_owner';
/**
 * The owner is also kept in the local store itself, beside the records: local storage and the
 * database file live in different places, and an owner lost with local storage alone must not hand
 * the records to whoever signs in next.
 */
const OWNER_ROW_KEY = 'local_data_owner';
const PARKED_PREFIX = 'parked_unsent:';
const UNSENT_TABLES = [SYNC_QUEUE, CONFLICTS, FILE_UPLOAD_QUEUE];
/** Tables that belong to the device, not to the signed-in account. */
const DEVICE_TABLES = new Set([OFFLINE_CREDENTIALS, AUTH_CACHE, '_schema_version']);

export function localDataOwner(): string | null {
  try {
    return window.localStorage.getItem(LOCAL_DATA_OWNER_KEY);
  } catch {
    return null;
  }
}

function setLocalDataOwner(userId: string | null): void {
  try {
    if (userId) window.localStorage.setItem(LOCAL_DATA_OWNER_KEY, userId);
    else window.localStorage.removeItem(LOCAL_DATA_OWNER_KEY);
  } catch {
    // Blocked storage: the next sign-in treats the store as unowned.
  }
}

function parkedKey(userId: string): string {
  return PARKED_PREFIX + userId;
}

function byTimestamp(a: Row, b: Row): number {
  return String(a.timestamp ?? '').localeCompare(String(b.timestamp ?? ''));
}

/** Number of queued writes, conflicts and uploads that have not reached the server. */
export async function countUnsentEdits(store: AuthLocalStore, { includeSetAside = false } = {}): Promise<number> {
  let total = 0;
  for (const table of UNSENT_TABLES) {
    if (store.hasTable(table)) total += await store.count(table);
  }
  if (includeSetAside && store.hasTable(AUTH_CACHE)) {
    for (const row of await store.toArray(AUTH_CACHE)) {
      if (!String(row.key ?? '').startsWith(PARKED_PREFIX)) continue;
      const parked = (typeof row.data === 'string' ? JSON.parse(row.data) : row.data) as Record<string, Row[]> | null;
      for (const rows of Object.values(parked ?? {})) total += rows.length;
    }
  }
  return total;
}

/** Moves the account's unsent work out of the live tables into one row of the auth cache. */
export async function parkUnsentWork(store: AuthLocalStore, userId: string): Promise<void> {
  if (!store.hasTable(AUTH_CACHE)) return;
  const parked: Record<string, Row[]> = {};
  let count = 0;
  for (const table of UNSENT_TABLES) {
    if (!store.hasTable(table)) continue;
    const rows = await store.toArray(table);
    if (rows.length === 0) continue;
    parked[table] = rows;
    count += rows.length;
  }
  if (count === 0) return;
  const earlier = await store.get(AUTH_CACHE, parkedKey(userId));
  const earlierTables = (earlier?.data ?? {}) as Record<string, Row[]>;
  for (const [table, rows] of Object.entries(earlierTables)) parked[table] = [...rows, ...(parked[table] ?? [])];
  await store.put(AUTH_CACHE, {
    key: parkedKey(userId),
    data: parked,
    expires_at: null,
    created_at: new Date().toISOString(),
  });
  for (const table of Object.keys(parked)) if (store.hasTable(table)) await store.clear(table);
  console.log(`[Auth] Set aside ${count} unsent change(s) until their account signs in again`);
}

/** Puts the account's set-aside work back into the queue, oldest first. */
async function restoreParkedWork(store: AuthLocalStore, userId: string): Promise<void> {
  if (!store.hasTable(AUTH_CACHE)) return;
  const row = await store.get(AUTH_CACHE, parkedKey(userId));
  if (!row) return;
  const parked = (typeof row.data === 'string' ? JSON.parse(row.data) : row.data) as Record<string, Row[]>;
  let count = 0;
  for (const [table, rows] of Object.entries(parked ?? {})) {
    if (!store.hasTable(table)) continue;
    for (const entry of [...rows].sort(byTimestamp)) {
      const { [keyColumn(table)]: _oldKey, ...rest } = entry;
      await store.add(table, rest);
      count += 1;
    }
  }
  await store.remove(AUTH_CACHE, parkedKey(userId));
  console.log(`[Auth] Restored ${count} unsent change(s) from an earlier session`);
}

/** Empties every table that holds account data. The auth cache keeps set-aside work only. */
export async function clearAccountTables(store: AuthLocalStore, keep: ReadonlySet<string> = DEVICE_TABLES): Promise<string[]> {
  const cleared: string[] = [];
  for (const table of store.tableNames()) {
    if (keep.has(table)) continue;
    try {
      await store.clear(table);
      cleared.push(table);
    } catch (error) {
      console.warn(`[Auth] Could not clear ${table}:`, error);
    }
  }
  if (store.hasTable(AUTH_CACHE)) {
    for (const row of await store.toArray(AUTH_CACHE)) {
      const key = String(row.key ?? '');
      if (!key.startsWith(PARKED_PREFIX) && key !== CURRENT_SESSION_KEY) await store.remove(AUTH_CACHE, key);
    }
  }
  authDependencies().onLocalTablesCleared(cleared);
  return cleared;
}

async function storedOwner(store: AuthLocalStore): Promise<string | null> {
  if (!store.hasTable(AUTH_CACHE)) return null;
  const row = await store.get(AUTH_CACHE, OWNER_ROW_KEY);
  const data = (typeof row?.data === 'string' ? JSON.parse(row.data) : row?.data) as { userId?: unknown } | null | undefined;
  return typeof data?.userId === 'string' && data.userId ? data.userId : null;
}

async function writeStoredOwner(store: AuthLocalStore, userId: string): Promise<void> {
  if (!store.hasTable(AUTH_CACHE)) return;
  await store.put(AUTH_CACHE, { key: OWNER_ROW_KEY, data: { userId }, expires_at: null, created_at: new Date().toISOString() });
}

/**
 * Makes the local store the given account's before anything of it is read or replayed. Answers false
 * when that could not be done: the caller must then not let the account in, or it could see
 * another account's records.
 */
export async function claimLocalDataFor(userId: string): Promise<boolean> {
  const store = authDependencies().localStore;
  if (!store) return true;
  try {
    await store.ready();
    const owner = localDataOwner() ?? (await storedOwner(store));
    if (owner && owner !== userId) {
      await parkUnsentWork(store, owner);
      await clearAccountTables(store);
      console.log('[Auth] Another account used this device; its records were removed from the local store');
    }
    await restoreParkedWork(store, userId);
    await writeStoredOwner(store, userId);
    setLocalDataOwner(userId);
    return true;
  } catch (error) {
    console.error('[Auth] Could not prepare the local store for this account:', error);
    return false;
  }
}

/** Called when the store is emptied entirely (full sign-out): nobody owns it any more. */
export function releaseLocalData(): void {
  setLocalDataOwner(null);
}
