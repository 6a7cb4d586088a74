// Reads of many backend rows for the inbound pulls. Large answers come in pages: each page asks for rows whose
// id is after the last one seen, in id order, so rows added or removed on the server while we page can neither
// shift a row out of the answer nor answer it twice (as offset paging would).
import { storeBackend } from '../backendPorts';
import type { RemoteError, RemoteQuery, Row } from '../remote';

/** Rows per page: the backend's range. */
export const PAGE_SIZE = 1000;
/** Show-date ids per request when reading by show date. */
export const IDS_PER_REQUEST = 100;

/** The backend does not have the table (PGRST205): skipped quietly by every pull. */
export function isMissingTable(error: RemoteError): boolean {
  return error.code === 'PGRST205' || error.message.includes('Could not find the table');
}

export interface PagedAnswer {
  rows: Row[];
  /** The first failure met, or null; the rows read before it are still answered. */
  error: RemoteError | null;
}

/**
 * Every row matching `query`, page by page, up to `maxRows` (all when absent). A failing page ends the paging;
 * the answer says so. A filter on an empty id list matches nothing and is never sent.
 */
export async function readPaged(table: string, query: RemoteQuery, maxRows = Infinity): Promise<PagedAnswer> {
  if (Object.values(query.within ?? {}).some((values) => values.length === 0)) return { rows: [], error: null };
  const rows: Row[] = [];
  let after: string | null = null;
  while (rows.length < maxRows) {
    const page = await storeBackend().remote.select(table, {
      ...query,
      ...(after === null ? {} : { greaterThan: { field: 'id', value: after } }),
      order: { field: 'id', ascending: true },
      limit: Math.min(PAGE_SIZE, maxRows - rows.length),
    });
    if (page.error) return { rows, error: page.error };
    const data = page.data ?? [];
    rows.push(...data);
    if (data.length < PAGE_SIZE) break;
    after = String(data[data.length - 1].id);
  }
  return { rows, error: null };
}

/** Rows whose `field` is among `values`, `perRequest` values at a time; a failing batch is logged and skipped. */
export async function readInBatches(table: string, field: string, values: unknown[], perRequest: number): Promise<Row[]> {
  const rows: Row[] = [];
  for (let start = 0; start < values.length; start += perRequest) {
    const { rows: batch, error } = await readPaged(table, { within: { [field]: values.slice(start, start + perRequest) } });
    if (error) console.warn('[SyncEngine] ' + table + ' batch failed:', error.message);
    rows.push(...batch);
  }
  return rows;
}

/** The distinct values of one field of some rows (ids to filter the next read by). */
export function valuesOf(rows: Row[], field: string): string[] {
  const values = new Set<string>();
  for (const row of rows) if (row[field] !== null && row[field] !== undefined && row[field] !== '') values.add(String(row[field]));
  return [...values];
}
