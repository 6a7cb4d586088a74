// The read path of the entity interface: answers from the local store, refreshed in the background, and the
// backend only where the local store cannot answer (or, for show-date keyed reads, merged around local edits).
import { errorText } from './adapters/contract';
import { storeBackend } from './backendPorts';
import { refreshRowInBackground, refreshTableInBackground } from './cacheRefresh';
import { ensureHydrated } from './hydration';
import { activeAdapter, ensureDbReady, hasLocalTable } from './offlineDb';
import { isLive, isLocallyNewer, isPlainObject } from './records';
import { BackendError, type RemoteQuery, type Row } from './remote';
import { readTicket, writeLocal, writeLocalRows } from './sync/merge';
import { textKey } from '../foundation/textKeys';
import { pendingDeleteIds } from './sync/queue';

export interface ListOptions {
  filter?: Record<string, unknown>;
  /** A field name and a direction joined by ":"; "desc" sorts descending, anything else ascending. */
  order?: string;
  limit?: number;
  /** Column list for backend queries ("*" by default). */
  select?: string;
  /** Answer what others changed: see `SelectOptions.fresh`. */
  fresh?: boolean;
}

export interface SelectOptions {
  select?: string;
  /**
   * For pages that show other people's changes (answers, grants, new members): while the device reports itself
   * online, the backend answers, merged with local edits it does not hold yet; offline, or when the backend
   * fails, the local store. Addresses (fields ending in "_email") match without case.
   */
  fresh?: boolean;
}

export interface EntityReads<R extends Row> {
  list(options?: ListOptions | string | number, ...ignored: unknown[]): Promise<R[]>;
  filter(where?: Record<string, unknown>, options?: SelectOptions | string | null, limit?: number): Promise<R[]>;
  get(id: string, options?: SelectOptions): Promise<R | null>;
}

const reachable = () => storeBackend().canReachNetwork();
const online = () => storeBackend().isOnline();

function compareBy(field: string, descending: boolean) {
  return (a: Row, b: Row): number => {
    const x = a[field] as never;
    const y = b[field] as never;
    const order = x < y ? -1 : x > y ? 1 : 0;
    return descending ? -order : order;
  };
}

function parseOrder(order: string | undefined): { field: string; descending: boolean } | null {
  if (!order) return null;
  const [field, direction] = order.split(':');
  return field ? { field, descending: direction === 'desc' } : null;
}

/** The `filter` match: null keeps rows whose field is null or absent, anything else must be equal. */
function matchesWhere(row: Row, where: Record<string, unknown>): boolean {
  return Object.entries(where).every(([field, value]) =>
    value === null ? row[field] === null || row[field] === undefined : row[field] === value,
  );
}

const isAddressField = (field: string) => field.endsWith('_email');

/** `matchesWhere` with addresses compared without case, as the backend's fresh reads compare them. */
function matchesWhereIgnoringAddressCase(row: Row, where: Record<string, unknown>): boolean {
  return Object.entries(where).every(([field, value]) =>
    isAddressField(field) && typeof value === 'string' ? textKey(row[field]) === textKey(value) : matchesWhere(row, { [field]: value }),
  );
}

/** The backend query of a fresh read: address fields as case-free matches, the rest as equals. */
function freshQuery(where: Record<string, unknown>, columns: string | undefined, limit: number | undefined): RemoteQuery {
  const equals: Record<string, unknown> = {};
  const equalsIgnoringCase: Record<string, string> = {};
  for (const [field, value] of Object.entries(where)) {
    if (isAddressField(field) && typeof value === 'string') equalsIgnoringCase[field] = value;
    else equals[field] = value;
  }
  return { columns, equals, equalsIgnoringCase, limit };
}

/** The local copy has changes the backend has not accepted yet: a server copy must not replace it. */
function hasUnsentEdits(local: Row): boolean {
  return local._pendingSync === true || isLocallyNewer(local);
}

async function readLocalRows(table: string): Promise<Row[]> {
  return (await activeAdapter()).toArray(table);
}

async function queryBackend(table: string, query: RemoteQuery): Promise<Row[]> {
  const { data, error } = await storeBackend().remote.select(table, query);
  if (error) {
    console.error('[OfflineDB] Backend query of ' + table + ' failed:', error.message);
    return [];
  }
  return data ?? [];
}

export function createEntityReads<R extends Row = Row>(table: string): EntityReads<R> {
  async function list(options?: ListOptions | string | number): Promise<R[]> {
    // The older positional style (a sort text and a count) is answered as a call without options.
    const opts: ListOptions = isPlainObject(options) ? options : {};
    if (opts.fresh === true) return freshRead(opts.filter ?? {}, opts.select, opts.limit);
    await ensureHydrated(table);
    const order = parseOrder(opts.order);
    if (hasLocalTable(table)) {
      try {
        let rows = await readLocalRows(table);
        if (opts.filter) rows = rows.filter((row) => Object.entries(opts.filter ?? {}).every(([f, v]) => row[f] === v));
        if (order) rows = rows.sort(compareBy(order.field, order.descending));
        if (typeof opts.limit === 'number') rows = rows.slice(0, opts.limit);
        if (online()) refreshTableInBackground(table, {}, opts.limit);
        return rows.filter(isLive) as R[];
      } catch (error) {
        if (!online()) {
          try {
            await ensureDbReady();
            return (await readLocalRows(table)).filter(isLive) as R[];
          } catch {
            // fall through to the backend
          }
        }
        console.warn('[OfflineDB] Local read of ' + table + ' failed:', errorText(error));
      }
    }
    if (!reachable()) return [];
    return (await queryBackend(table, {
      columns: opts.select,
      equals: opts.filter,
      order: order ? { field: order.field, ascending: !order.descending } : undefined,
      limit: opts.limit,
    })) as R[];
  }

  async function recoveryRead(where: Record<string, unknown>): Promise<R[]> {
    await ensureDbReady();
    return (await readLocalRows(table)).filter((row) => isLive(row) && matchesWhere(row, where)) as R[];
  }

  async function filter(where: Record<string, unknown> = {}, options?: SelectOptions | string | null, limit?: number): Promise<R[]> {
    const columns = isPlainObject(options) && typeof options.select === 'string' ? options.select : undefined;
    if (isPlainObject(options) && options.fresh === true) return freshRead(where, columns, limit);
    await ensureHydrated(table);
    const query: RemoteQuery = { columns, equals: where, limit };
    const showDateKeyed = Object.prototype.hasOwnProperty.call(where, 'venue_id');
    const datesTable = table === 'tour_dates';

    if (hasLocalTable(table)) {
      let live: Row[];
      let all: Row[];
      try {
        all = await readLocalRows(table);
        live = all.filter((row) => isLive(row) && matchesWhere(row, where));
      } catch {
        if (!online()) {
          try {
            return await recoveryRead(where);
          } catch {
            // nothing local to answer
          }
        }
        return reachable() ? ((await queryBackend(table, query)) as R[]) : [];
      }

      if (!online() && showDateKeyed && live.length === 0) {
        console.warn('[OfflineDB] ' + table + ' has 0 records offline — sync may not have completed');
        return recoveryRead(where);
      }

      if (live.length === 0 && reachable()) {
        const asked = readTicket();
        const { data, error } = await storeBackend().remote.select(table, query);
        if (error) {
          console.error('[OfflineDB] Backend query of ' + table + ' failed:', error.message);
          return [];
        }
        // No local row matches, so a local copy with unsent edits (say, moved to another show date) is
        // neither overwritten by the older server version nor answered here.
        const localById = new Map(all.map((row) => [String(row.id), row]));
        const deleted = await pendingDeleteIds(table);
        const answer: Row[] = [];
        for (const row of data ?? []) {
          const local = localById.get(String(row.id));
          if (deleted.has(String(row.id)) || (local && hasUnsentEdits(local))) continue;
          answer.push(row);
        }
        await writeLocalRows(table, answer, asked).catch(() => undefined);
        return answer as R[];
      }

      if ((showDateKeyed || datesTable) && reachable()) {
        const merged = await mergeServerAnswer(all, live, where, query);
        if (merged) return merged;
      } else if (reachable()) {
        refreshTableInBackground(table, where);
      }
      return live as R[];
    }

    if (!online()) return [];
    return reachable() ? ((await queryBackend(table, query)) as R[]) : [];
  }

  /**
   * A show-date keyed read while reachable: the backend's rows in its order, each replaced by the local copy
   * when that copy has unsent or newer edits, then local pending rows the backend does not know yet.
   * Answers null when the backend gave nothing, so the caller answers from the local store.
   */
  async function mergeServerAnswer(all: Row[], live: Row[], where: Record<string, unknown>, query: RemoteQuery): Promise<R[] | null> {
    try {
      const asked = readTicket();
      const { data, error } = await storeBackend().remote.select(table, query);
      if (error) {
        console.warn('[OfflineDB] Server fetch failed for ' + table + ', using local:', error.message);
        return null;
      }
      if (!data || data.length === 0) return null;
      return await mergeRows(all, live, data, (row) => matchesWhere(row, where), asked);
    } catch (error) {
      console.warn('[OfflineDB] Server fetch failed for ' + table + ', using local:', errorText(error));
      return null;
    }
  }

  /**
   * The backend's rows in its order, each replaced by the local copy when that copy has unsent or newer edits
   * (where the copy still meets the read), then local pending rows the backend does not know yet.
   */
  async function mergeRows(all: Row[], live: Row[], data: Row[], stillMatches: (row: Row) => boolean, asked: number): Promise<R[]> {
    const localById = new Map(all.map((row) => [String(row.id), row]));
    // A record deleted here and not yet deleted on the backend must not come back.
    const deleted = await pendingDeleteIds(table);
    const answer: Row[] = [];
    const fromBackend: Row[] = [];
    const returned = new Set<string>();
    for (const row of data) {
      const id = String(row.id);
      returned.add(id);
      if (deleted.has(id)) continue;
      const local = localById.get(id);
      if (local && hasUnsentEdits(local)) {
        // The local copy wins, but only where it still belongs: an edit may have moved it out of the read.
        if (isLive(local) && stillMatches(local)) answer.push(local);
        continue;
      }
      fromBackend.push(row);
      answer.push(row);
    }
    await writeLocalRows(table, fromBackend, asked).catch(() => undefined);
    const pendingOnly = live.filter((row) => row._pendingSync === true && !returned.has(String(row.id)));
    if (pendingOnly.length > 0) {
      console.info('[OfflineDB] Merging ' + pendingOnly.length + ' pending-sync local rows into ' + table + ' server response');
    }
    return [...answer, ...pendingOnly].filter(isLive) as R[];
  }

  async function freshRead(where: Record<string, unknown>, columns: string | undefined, limit: number | undefined): Promise<R[]> {
    const stillMatches = (row: Row) => matchesWhereIgnoringAddressCase(row, where);
    let all: Row[] = [];
    if (hasLocalTable(table)) {
      try {
        all = await readLocalRows(table);
      } catch (error) {
        console.warn('[OfflineDB] Local read of ' + table + ' failed:', errorText(error));
      }
    }
    const live = all.filter((row) => isLive(row) && stillMatches(row));
    // Asked whenever the device reports itself online, not only while the reachability probe agrees: a slow
    // probe must not show stale rows (an invitation answered elsewhere, a grant made by someone else).
    if (!online()) return live as R[];
    try {
      const asked = readTicket();
      const { data, error } = await storeBackend().remote.select(table, freshQuery(where, columns, limit));
      if (error) {
        console.warn('[OfflineDB] Backend read of ' + table + ' failed, answering the local copy:', error.message);
        return live as R[];
      }
      return await mergeRows(all, live, data ?? [], stillMatches, asked);
    } catch (error) {
      console.warn('[OfflineDB] Backend read of ' + table + ' failed, answering the local copy:', errorText(error));
      return live as R[];
    }
  }

  async function get(id: string, options?: SelectOptions): Promise<R | null> {
    await ensureHydrated(table);
    if (hasLocalTable(table)) {
      const local = await (await activeAdapter()).get(table, id).catch(() => null);
      if (local && isLive(local)) {
        if (online()) refreshRowInBackground(table, id);
        return local as R;
      }
    }
    if (!online()) return null;
    const asked = readTicket();
    const { data, error } = await storeBackend().remote.single(table, id, options?.select);
    if (error) throw new BackendError(error);
    if (data) await writeLocal(table, data, asked).catch(() => undefined);
    return data as R | null;
  }

  return { list, filter, get };
}
