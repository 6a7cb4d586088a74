// Reads for the people pages, which show what other people changed (answers, grants, new users): the
// backend's rows when it can be reached, together with local rows it does not hold yet (written
// offline, still queued); offline or when the backend fails, the local store alone. Addresses match
// without case.
import { exactIlikePattern } from '../app/home/homeWiring';
import { deviceReportsOnline } from '../backend/forceOffline';
import { supabase } from '../store/appClient';

interface LocalReads {
  filter(where: Record<string, unknown>): Promise<unknown[]>;
}

/** "admin" names the support inbox, not an address. */
const isAddress = (field: string, value: unknown) => field.endsWith('_email') && typeof value === 'string' && value !== 'admin';

export async function freshRows<T extends { id: string }>(entity: LocalReads, table: string, criteria: Record<string, unknown> = {}): Promise<T[]> {
  const local = (await entity.filter(criteria)) as T[];
  // Asked whenever the device is online, not only while the reachability probe agrees: a slow probe
  // must not show stale rows (an invitation answered elsewhere, a grant made by someone else).
  if (!deviceReportsOnline()) return local;
  let query = supabase.from(table).select('*');
  for (const [field, value] of Object.entries(criteria)) {
    query = isAddress(field, value) ? query.ilike(field, exactIlikePattern(String(value))) : query.eq(field, value);
  }
  const { data, error } = await query;
  if (error) {
    console.warn(`[People] Backend read of ${table} failed, showing the local copy:`, error.message);
    return local;
  }
  const server = (data ?? []) as T[];
  const known = new Set(server.map((row) => row.id));
  // Only rows still on their way up: a local copy the backend changed since (say, an invitation
  // accepted elsewhere) must not come back under criteria it no longer meets.
  return [...server, ...local.filter((row) => !known.has(row.id) && (row as { _pendingSync?: unknown })._pendingSync === true)];
}
