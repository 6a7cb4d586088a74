// The entity interface: the one door through which pages read and write records. Reads answer from the local
// store and refresh it in the background; writes land locally at once and reach the backend at once when it
// is reachable with a valid session, else they wait in the outbound queue. Pages never see which happened.
import { errorText } from './adapters/contract';
import { inBackground, settleBackgroundWork } from './background';
import { storeBackend } from './backendPorts';
import { ENTITY_DECLARATIONS, type EntityName, type EntityRecord } from './entityMap';
import { clearHydrationState, ensureHydrated } from './hydration';
import { activeAdapter, ensureDbReady, hasLocalTable, storeTableNames } from './offlineDb';
import { isLive, isLocallyNewer, isPlainObject, newRecordId, nowIso, withoutLocalOnly } from './records';
import { BackendError, type RealtimeChange, type RemoteError, type RemoteQuery, type Row } from './remote';
import { SYNC_META } from './schema';
import { lastFullSyncKey, runFullSync } from './sync/fullSync';
import { asLocalRow, rememberDeleted, wasDeletedHere, writeLocal } from './sync/merge';
import { hydrateTable, markInitialSyncComplete } from './sync/pull';
import { enqueueSyncOperation, pendingDeleteIds } from './sync/queue';
import { storageSet } from './webStorage';

export interface ListOptions {
  filter?: Record<string, unknown>;
  /** A field name and a direction joined by ":"; "desc" sorts descending, anything else ascending. */
  order?: string;
  limit?: number;
  /** Column list for backend queries ("*" by default). */
  select?: string;
}

export interface SelectOptions {
  select?: string;
}

export interface EntityApi<R extends Row = Row> {
  list(options?: ListOptions | string | number, ...ignored: unknown[]): Promise<R[]>;
  filter(where?: Record<string, unknown>, options?: SelectOptions | string | null, limit?: number): Promise<R[]>;
  get(id: string, options?: SelectOptions): Promise<R | null>;
  create(record: Partial<R>): Promise<R>;
  bulkCreate(records: Array<Partial<R>>): Promise<R[]>;
  update(id: string, changes: Partial<R>): Promise<R>;
  delete(id: string): Promise<void>;
  subscribe(callback: (change: RealtimeChange) => void): unknown;
}

/** Tables whose day-sheet rows belong to one show date. */
export const SHOW_DATE_TABLES = [
  'tourvane_schedule_items',
  'tourvane_notes',
  'tourvane_contacts',
  'tourvane_venue_details',
  'tourvane_tasks',
  'guest_list_entries',
  'guest_list_limits',
] as const;

const PERMISSION_TABLES = ['tour_members', 'artist_members', 'user_module_access'] as const;

// ---- helpers ----

const reachable = () => storeBackend().canReachNetwork();
const online = () => storeBackend().isOnline();

async function sessionIsValid(): Promise<boolean> {
  try {
    return Boolean(await storeBackend().ensureValidSession());
  } catch {
    return false;
  }
}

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

/** The local copy has changes the backend has not accepted yet: a server copy must not replace it. */
function hasUnsentEdits(local: Row): boolean {
  return local._pendingSync === true || isLocallyNewer(local);
}

async function readLocalRows(table: string): Promise<Row[]> {
  return (await activeAdapter()).toArray(table);
}

async function setLocalPending(table: string, id: string, changes: Row): Promise<void> {
  if (!hasLocalTable(table)) return;
  try {
    const adapter = await activeAdapter();
    const row = await adapter.get(table, id);
    if (row) await adapter.put(table, { ...row, ...changes, id });
  } catch (error) {
    console.warn('[OfflineDB] Could not update the local copy of ' + table + '/' + id + ':', errorText(error));
  }
}

function refreshTableInBackground(table: string, where: Record<string, unknown>, limit?: number): void {
  inBackground(async () => {
    const { data, error } = await storeBackend().remote.select(table, { equals: where, limit });
    if (error || !data) return;
    const skip = await pendingDeleteIds(table);
    const adapter = await activeAdapter();
    for (const row of data) {
      if (skip.has(String(row.id))) continue;
      const local = await adapter.get(table, row.id);
      // Checked after the last await: a delete made meanwhile must win over this older answer.
      if (local?._pendingSync === true || wasDeletedHere(table, row.id)) continue;
      await adapter.put(table, asLocalRow(row));
    }
  });
}

function refreshRowInBackground(table: string, id: string): void {
  inBackground(async () => {
    const { data, error } = await storeBackend().remote.maybeSingle(table, id);
    if (error || !data) return;
    const adapter = await activeAdapter();
    const local = await adapter.get(table, id);
    if (local?._pendingSync !== true && !wasDeletedHere(table, id)) await adapter.put(table, asLocalRow(data));
  });
}

/** A new record as stored: the caller's id and creation time when given, else new ones; `updated_at` now. */
function storedRecord(record: unknown, now: string, pending: boolean): Row {
  const source = isPlainObject(record) ? record : {};
  return {
    ...source,
    id: typeof source.id === 'string' && source.id ? source.id : newRecordId(),
    created_at: typeof source.created_at === 'string' && source.created_at ? source.created_at : now,
    updated_at: now,
    _pendingSync: pending,
  };
}

async function queryBackend(table: string, query: RemoteQuery): Promise<Row[]> {
  const { data, error } = await storeBackend().remote.select(table, query);
  if (error) {
    console.error('[OfflineDB] Backend query of ' + table + ' failed:', error.message);
    return [];
  }
  return data ?? [];
}

// ---- the factory ----

export function createEntityApi<R extends Row = Row>(table: string): EntityApi<R> {
  async function list(options?: ListOptions | string | number): Promise<R[]> {
    // The older positional style (a sort text and a count) is answered as a call without options.
    const opts: ListOptions = isPlainObject(options) ? options : {};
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
    await ensureHydrated(table);
    const columns = isPlainObject(options) && typeof options.select === 'string' ? options.select : undefined;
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
          await writeLocal(table, row).catch(() => undefined);
          answer.push(row);
        }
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
      const { data, error } = await storeBackend().remote.select(table, query);
      if (error) {
        console.warn('[OfflineDB] Server fetch failed for ' + table + ', using local:', error.message);
        return null;
      }
      if (!data || data.length === 0) return null;
      const localById = new Map(all.map((row) => [String(row.id), row]));
      // A record deleted here and not yet deleted on the backend must not come back.
      const deleted = await pendingDeleteIds(table);
      const answer: Row[] = [];
      const returned = new Set<string>();
      for (const row of data) {
        const id = String(row.id);
        returned.add(id);
        if (deleted.has(id)) continue;
        const local = localById.get(id);
        if (local && hasUnsentEdits(local)) {
          // The local copy wins, but only where it still belongs: an edit may have moved it out of `where`.
          if (isLive(local) && matchesWhere(local, where)) answer.push(local);
          continue;
        }
        await writeLocal(table, row).catch(() => undefined);
        answer.push(row);
      }
      const pendingOnly = live.filter((row) => row._pendingSync === true && !returned.has(String(row.id)));
      if (pendingOnly.length > 0) {
        console.info('[OfflineDB] Merging ' + pendingOnly.length + ' pending-sync local rows into ' + table + ' server response');
      }
      return [...answer, ...pendingOnly].filter(isLive) as R[];
    } catch (error) {
      console.warn('[OfflineDB] Server fetch failed for ' + table + ', using local:', errorText(error));
      return null;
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
    const { data, error } = await storeBackend().remote.single(table, id, options?.select);
    if (error) throw new BackendError(error);
    if (data) await writeLocal(table, data).catch(() => undefined);
    return data as R | null;
  }

  async function putLocal(record: Row, failureMessage: string): Promise<void> {
    if (!hasLocalTable(table)) return;
    try {
      await (await activeAdapter()).put(table, record);
    } catch (error) {
      console.error(failureMessage, errorText(error));
    }
  }

  async function queue(operation: 'create' | 'update', stored: Row): Promise<void> {
    const pending = { ...stored, _pendingSync: true };
    if (stored._pendingSync !== true) await setLocalPending(table, String(stored.id), { _pendingSync: true });
    await enqueueSyncOperation(table, operation, String(stored.id), pending);
  }

  /**
   * The direct write of a create or update: sent at once when reachable with a valid session (the local copy
   * then marked synced), else, or when the backend refuses it, queued. Answers whether it was sent.
   */
  async function sendNowOrQueue(
    operation: 'create' | 'update',
    stored: Row,
    canSend: boolean,
    failureMessage: string,
    send: () => Promise<RemoteError | null>,
  ): Promise<boolean> {
    if (!canSend || !(await sessionIsValid())) {
      await queue(operation, stored);
      return false;
    }
    try {
      const error = await send();
      if (error) throw new BackendError(error);
      await setLocalPending(table, String(stored.id), { _pendingSync: false, _lastSyncedUpdatedAt: stored.updated_at });
      return true;
    } catch (error) {
      console.warn(failureMessage, errorText(error));
      await queue(operation, stored);
      return false;
    }
  }

  async function create(record: Partial<R>): Promise<R> {
    const canSend = reachable();
    const stored = storedRecord(record, nowIso(), !canSend);
    const id = String(stored.id);
    await putLocal(stored, '[OfflineDB] IndexedDB create failed for ' + table + ':');

    const payload = withoutLocalOnly(stored);
    const sent = await sendNowOrQueue('create', stored, canSend, '[OfflineDB] Immediate sync failed for ' + table + ', queuing:', async () => {
      const remote = storeBackend().remote;
      const inserted = await remote.insert(table, payload);
      // The record is already on the backend (an earlier attempt got through): write it over.
      return inserted.error?.code === '23505' ? (await remote.upsert(table, payload)).error : inserted.error;
    });
    if (sent) console.info('[OfflineDB] Immediately synced ' + table + '/' + id + ' to Supabase');
    return withoutLocalOnly(stored) as R;
  }

  async function bulkCreate(records: Array<Partial<R>>): Promise<R[]> {
    if (!Array.isArray(records) || records.length === 0) return [];
    const now = nowIso();
    const stored = records.map((record) => storedRecord(record, now, true));
    if (hasLocalTable(table)) {
      try {
        await (await activeAdapter()).bulkPut(table, stored);
      } catch (error) {
        console.error('[OfflineDB] Bulk create failed for ' + table + ':', errorText(error));
      }
    }
    // Bulk creation always goes through the queue; each enqueue starts a drain when online.
    for (const row of stored) await enqueueSyncOperation(table, 'create', String(row.id), row);
    return stored.map((row) => withoutLocalOnly(row) as R);
  }

  async function update(id: string, changes: Partial<R>): Promise<R> {
    const local = hasLocalTable(table) ? await (await activeAdapter()).get(table, id).catch(() => null) : null;
    const canSend = reachable();
    const merged: Row = {
      ...(local ?? {}),
      ...((changes ?? {}) as Row),
      id,
      updated_at: nowIso(),
      _pendingSync: !canSend,
      _lastSyncedUpdatedAt: local ? (local._lastSyncedUpdatedAt ?? local.updated_at ?? null) : null,
    };
    if (!local) delete merged._lastSyncedUpdatedAt;
    await putLocal(merged, '[OfflineDB] Local update failed for ' + table + ':');

    await sendNowOrQueue('update', merged, canSend, '[OfflineDB] Immediate update failed for ' + table + ', queuing:', async () =>
      (await storeBackend().remote.update(table, id, withoutLocalOnly(merged))).error,
    );
    return withoutLocalOnly(merged) as R;
  }

  async function remove(id: string): Promise<void> {
    rememberDeleted(table, id);
    if (hasLocalTable(table)) {
      try {
        await (await activeAdapter()).remove(table, id);
      } catch (error) {
        console.error('[OfflineDB] Local delete failed for ' + table + ':', errorText(error));
      }
    }
    if (reachable() && (await sessionIsValid())) {
      try {
        const { error } = await storeBackend().remote.remove(table, id);
        if (!error) return;
        console.warn('[OfflineDB] Immediate delete failed for ' + table + ', queuing:', error.message);
      } catch (error) {
        console.warn('[OfflineDB] Immediate delete failed for ' + table + ', queuing:', errorText(error));
      }
    }
    await enqueueSyncOperation(table, 'delete', id, null);
  }

  function subscribe(callback: (change: RealtimeChange) => void): unknown {
    return storeBackend().remote.subscribe(table, (change) => {
      inBackground(async () => {
        if (hasLocalTable(table)) {
          try {
            const adapter = await activeAdapter();
            if (change.eventType === 'DELETE') {
              if (change.old?.id !== undefined) await adapter.remove(table, change.old.id);
            } else if (change.new) {
              await adapter.put(table, asLocalRow(change.new));
            }
          } catch {
            // A realtime change that cannot be stored is picked up by the next read.
          }
        }
        callback(change);
      });
    });
  }

  return { list, filter, get, create, bulkCreate, update, delete: remove, subscribe };
}

// ---- every entity ----

export type Entities = { [N in EntityName]: EntityApi<EntityRecord<N>> };

export const entities: Entities = Object.fromEntries(
  Object.entries(ENTITY_DECLARATIONS).map(([name, declaration]) => [name, createEntityApi(declaration.table)]),
) as Entities;

// ---- other operations of the entity interface ----

/** Drops the local day-sheet rows of one show date so that its next read fetches them again. */
export async function clearTableCacheForVenue(tourId: string, showDateId: string): Promise<void> {
  const adapter = await activeAdapter();
  const tables = SHOW_DATE_TABLES.filter(hasLocalTable);
  for (const table of tables) {
    let rows: Row[];
    try {
      rows = await adapter.whereMultiple(table, { tour_id: tourId, venue_id: showDateId });
    } catch {
      rows = await adapter.where(table, 'venue_id', showDateId);
    }
    // Rows with unsent edits stay: dropping them would hide the user's work until the queue is replayed.
    const removable = rows.filter((row) => row._pendingSync !== true).map((row) => row.id);
    await adapter.bulkDelete(table, removable);
  }
  await adapter.bulkDelete(SYNC_META, tables);
  clearHydrationState(tables);
  console.info('[supabaseClient] Cleared IndexedDB cache for venue:', showDateId);
}

/** Full pull of the permission tables, one after another. */
export async function hydratePermissionTables(): Promise<void> {
  if (!online()) return;
  for (const table of PERMISSION_TABLES) {
    try {
      await hydrateTable(table);
    } catch (error) {
      console.error('[OfflineDB] Failed to hydrate ' + table + ':', errorText(error));
    }
  }
}

/** Full synchronisation now, for the signed-in user. */
export async function forceFullSync(): Promise<boolean> {
  try {
    const userId = await storeBackend().remote.currentUserId();
    if (!userId) {
      console.warn('[Sync] No authenticated user');
      return false;
    }
    clearHydrationState(storeTableNames());
    const ok = await runFullSync(userId);
    if (ok) {
      storageSet(lastFullSyncKey(userId), String(Date.now()));
      await markInitialSyncComplete();
    }
    return ok;
  } catch (error) {
    console.error('[Sync] Force sync failed:', errorText(error));
    return false;
  }
}

export { clearHydrationState, ensureHydrated, settleBackgroundWork };
