// Reads of many backend rows for the inbound pulls. Large answers come in pages: each page asks for rows whose
// id is after the last one seen, in id order, so rows added or removed on the server while we page can neither
// shift a row out of the answer nor answer it twice (as offset paging would).
import { storeBackend } from '../backendPorts';
import type { RemoteAnswer, RemoteError, RemoteQuery, Row } from '../remote';

/** Rows per page: the backend's range. */
export const PAGE_SIZE = 1000;
/** Show-date ids per request when reading by show date. */
export const IDS_PER_REQUEST = 100;
/** Ids read of one table at most when local copies are compared with the backend's rows. */
export const RECONCILE_ID_LIMIT = 50000;

/** The backend does not have the table (PGRST205): skipped quietly by every pull. */
export function isMissingTable(error: RemoteError): boolean {
  return error.code === 'PGRST205' || error.message.includes('Could not find the table');
}

export interface PagedAnswer {
  rows: Row[];
  /** The first failure met, or null; the rows read before it are still answered. */
  error: RemoteError | null;
}

/** What a paged read handed over: how many rows, and the first failure met (null when none). */
export interface PagingOutcome {
  count: number;
  error: RemoteError | null;
}

/**
 * Handed each page of rows as it arrives; the next page is already being read meanwhile. `more` says whether
 * another page follows (false for the last page read).
 */
export type PageHandler = (rows: Row[], more: boolean) => Promise<void>;

/**
 * Told of each page of rows as soon as it arrives, before the page is handed over (which may wait for earlier
 * pages): work that needs only the rows can be done meanwhile.
 */
export type PageArrival = (table: string, rows: Row[]) => void;

/** A paged read whose first request is already under way; `forEach` hands its pages over. */
export interface Paging {
  forEach(onPage: PageHandler): Promise<PagingOutcome>;
}

/**
 * Starts reading every row matching `query`, page by page, up to `maxRows` (all when absent): the first
 * request goes out at once, so a caller can start the reads of later tables while it writes an earlier one.
 * `forEach` hands each page to `onPage` as it arrives; the request for the next page goes out before `onPage`
 * runs, so reading and writing overlap. A failing page ends the paging (the pages before it were handed over);
 * the outcome says so. A filter on an empty id list matches nothing and is never sent. A failure of `onPage`
 * ends the paging and is thrown. (The backend port never rejects: a read started and never used is harmless.)
 * `arrived` is told of each page as it arrives.
 */
export function startPaging(table: string, query: RemoteQuery, maxRows = Infinity, arrived?: PageArrival): Paging {
  if (Object.values(query.within ?? {}).some((values) => values.length === 0)) {
    return { forEach: () => Promise.resolve({ count: 0, error: null }) };
  }
  const request = (after: string | null, limit: number): Promise<RemoteAnswer<Row[]>> =>
    storeBackend()
      .remote.select(table, {
        ...query,
        ...(after === null ? {} : { greaterThan: { field: 'id', value: after } }),
        order: { field: 'id', ascending: true },
        limit,
      })
      .then((page) => {
        if (arrived && page.data && page.data.length > 0) {
          try {
            arrived(table, page.data);
          } catch (error) {
            console.warn('[SyncEngine] Preparing a page of ' + table + ' failed:', error instanceof Error ? error.message : String(error));
          }
        }
        return page;
      });
  const first = request(null, Math.min(PAGE_SIZE, maxRows));
  return {
    async forEach(onPage) {
      let count = 0;
      let next: Promise<RemoteAnswer<Row[]>> | null = first;
      while (next) {
        const page: RemoteAnswer<Row[]> = await next;
        next = null;
        if (page.error) return { count, error: page.error };
        const data = page.data ?? [];
        count += data.length;
        if (data.length === PAGE_SIZE && count < maxRows) {
          next = request(String(data[data.length - 1].id), Math.min(PAGE_SIZE, maxRows - count));
        }
        if (data.length === 0) continue;
        try {
          await onPage(data, next !== null);
        } catch (error) {
          // The page read meanwhile is not wanted any more; its failure is not a separate one.
          next?.catch(() => undefined);
          throw error;
        }
      }
      return { count, error: null };
    },
  };
}

/** Every row matching `query`, page by page, each page handed to `onPage` as it arrives (see startPaging). */
export function forEachPage(table: string, query: RemoteQuery, onPage: PageHandler, maxRows = Infinity): Promise<PagingOutcome> {
  return startPaging(table, query, maxRows).forEach(onPage);
}

/**
 * Paged reads started a few ahead of the one being written: the first pages of the next `ahead` keys (tables,
 * or batches of one table) are under way meanwhile, so reads with few or no rows cost no round trip of their
 * own. Each key's paging is taken once, in any order; one not started yet starts when taken.
 */
export class ReadAhead<Key = string> {
  private readonly started = new Map<Key, Paging>();
  private position = 0;

  constructor(
    private readonly keys: Key[],
    private readonly start: (key: Key) => Paging,
    private readonly ahead: number,
  ) {}

  /** The paged reads of `tables`, each table's by `queryOf`; `arrived` is told of each page as it arrives. */
  static ofTables(tables: string[], queryOf: (table: string) => RemoteQuery, ahead: number, arrived?: PageArrival): ReadAhead<string> {
    return new ReadAhead(tables, (table) => startPaging(table, queryOf(table), Infinity, arrived), ahead);
  }

  take(key: Key): Paging {
    const index = this.keys.indexOf(key);
    if (index >= 0) this.startUpTo(index + this.ahead);
    const paging = this.started.get(key) ?? this.start(key);
    this.started.delete(key);
    return paging;
  }

  private startUpTo(last: number): void {
    for (; this.position <= Math.min(last, this.keys.length - 1); this.position += 1) {
      const key = this.keys[this.position];
      this.started.set(key, this.start(key));
    }
  }
}

/** Every row matching `query`, page by page, up to `maxRows`; the rows read before a failure are still answered. */
export async function readPaged(table: string, query: RemoteQuery, maxRows = Infinity): Promise<PagedAnswer> {
  const rows: Row[] = [];
  const { error } = await forEachPage(
    table,
    query,
    async (page) => {
      rows.push(...page);
    },
    maxRows,
  );
  return { rows, error };
}

/** Batches of one batched read whose first pages are read while an earlier batch is handed over. */
export const BATCHES_READ_AHEAD = 4;

/**
 * Rows whose `field` is among `values`, `perRequest` values at a time, each page handed to `onPage` as it
 * arrives, batch after batch in order; the next few batches are read meanwhile. A failing batch is logged and
 * skipped.
 */
export async function forEachPageInBatches(
  table: string,
  field: string,
  values: unknown[],
  perRequest: number,
  onPage: PageHandler,
): Promise<void> {
  const starts: number[] = [];
  for (let start = 0; start < values.length; start += perRequest) starts.push(start);
  const reads = new ReadAhead(
    starts,
    (start) => startPaging(table, { within: { [field]: values.slice(start, start + perRequest) } }),
    BATCHES_READ_AHEAD,
  );
  for (const start of starts) {
    const { error } = await reads.take(start).forEach(onPage);
    if (error) console.warn('[SyncEngine] ' + table + ' batch failed:', error.message);
  }
}

/** Rows whose `field` is among `values`, `perRequest` values at a time; a failing batch is logged and skipped. */
export async function readInBatches(table: string, field: string, values: unknown[], perRequest: number): Promise<Row[]> {
  const rows: Row[] = [];
  await forEachPageInBatches(table, field, values, perRequest, async (page) => {
    rows.push(...page);
  });
  return rows;
}

/** The distinct values of one field of some rows (ids to filter the next read by). */
export function valuesOf(rows: Row[], field: string): string[] {
  const values = new Set<string>();
  for (const row of rows) if (row[field] !== null && row[field] !== undefined && row[field] !== '') values.add(String(row[field]));
  return [...values];
}
