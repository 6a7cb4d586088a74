// Reads for the people pages, which show what other people changed (answers, grants, new users): the
// backend's rows when it can be reached, together with local rows it does not hold yet (written
// offline, still queued); offline the local store alone. Addresses match without case.
import { exactIlikePattern } from '../app/home/homeWiring';
import { canReachNetwork, supabase } from '../store/appClient';

interface LocalReads {
  filter(where: Record<string, unknown>): Promise<unknown[]>;
}

/** "admin" names the support inbox, not an address. */
const isAddress = (field: string, value: unknown) => field.endsWith('_email') && typeof value === 'string' && value !== 'admin';

export async function freshRows<T extends { id: string }>(entity: LocalReads, table: string, criteria: Record<string, unknown> = {}): Promise<T[]> {
  const local = (await entity.filter(criteria)) as T[];
  if (!canReachNetwork()) return local;
  let query = supabase.from(table).select('*');
  for (const [field, value] of Object.entries(criteria)) {
    query = isAddress(field, value) ? query.ilike(field, exactIlikePattern(String(value))) : query.eq(field, value);
  }
  const { data, error } = await query;
  if (error) throw new Error(error.message);
  const server = (data ?? []) as T[];
  const known = new Set(server.map((row) => row.id));
  return [...server, ...local.filter((row) => !known.has(row.id))];
}
