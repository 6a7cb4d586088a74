// The store's backend port over the one backend client (REST tables, realtime, auth).
import type { SupabaseClient } from '@supabase/supabase-js';
import {
  asRemoteError,
  exactLikePattern,
  versionWindow,
  type DeletedSince,
  type RemoteAnswer,
  type RemoteQuery,
  type RemoteTables,
  type Row,
  type RowUpdate,
  type RowUpdateOutcome,
} from './remote';

type Answer = { data: unknown; error: unknown; status?: number };

function wrap<T>(answer: Answer): RemoteAnswer<T> {
  if (answer.error) return { data: null, error: { ...asRemoteError(answer.error), status: answer.status } };
  return { data: (answer.data ?? null) as T | null, error: null };
}

async function guarded<T>(work: () => PromiseLike<Answer>): Promise<RemoteAnswer<T>> {
  try {
    return wrap<T>(await work());
  } catch (error) {
    return { data: null, error: asRemoteError(error) };
  }
}

/** A row update as the backend's batch procedure reads it: the version as the instants it stands for. */
function rowUpdateArgument({ id, changes, onlyAtVersion }: RowUpdate): Row {
  if (!onlyAtVersion) return { id, changes };
  if (onlyAtVersion.updatedAt === null) return { id, changes, version: { null: true } };
  const window = versionWindow(onlyAtVersion);
  return { id, changes, version: window ? { from: window.from, before: window.before } : { from: onlyAtVersion.updatedAt, before: onlyAtVersion.updatedAt } };
}

export function createSupabaseRemote(client: SupabaseClient): RemoteTables {
  return {
    select(table, query: RemoteQuery = {}) {
      return guarded<Row[]>(() => {
        let request = client.from(table).select(query.columns || '*');
        for (const [field, value] of Object.entries(query.equals ?? {})) {
          request = value === null || value === undefined ? request.is(field, null) : request.eq(field, value);
        }
        for (const [field, values] of Object.entries(query.within ?? {})) request = request.in(field, values);
        for (const [field, text] of Object.entries(query.equalsIgnoringCase ?? {})) {
          request = request.ilike(field, exactLikePattern(text));
        }
        if (query.greaterThan) request = request.gt(query.greaterThan.field, query.greaterThan.value);
        if (query.order) request = request.order(query.order.field, { ascending: query.order.ascending });
        if (query.range) request = request.range(query.range[0], query.range[1]);
        if (typeof query.limit === 'number') request = request.limit(query.limit);
        return request;
      });
    },
    single: (table, id, columns = '*') => guarded<Row>(() => client.from(table).select(columns).eq('id', id).single()),
    maybeSingle: (table, id, columns = '*') =>
      guarded<Row>(() => client.from(table).select(columns).eq('id', id).maybeSingle()),
    insert: (table, record) => guarded<null>(() => client.from(table).insert(record)),
    upsert: (table, record) => guarded<null>(() => client.from(table).upsert(record)),
    // A field one record leaves out takes the column's default, as it would in a create of its own.
    insertMany: (table, records) => guarded<null>(() => client.from(table).insert(records, { defaultToNull: false })),
    removeMany: (table, ids) => guarded<Row[]>(() => client.from(table).delete().in('id', ids).select('id')),
    updateMany: (table, updates) =>
      guarded<RowUpdateOutcome[]>(() => client.rpc('apply_row_updates', { p_table: table, p_rows: updates.map(rowUpdateArgument) })),
    update: (table, id, changes, onlyAtVersion) =>
      guarded<Row[]>(() => {
        let request = client.from(table).update(changes).eq('id', id);
        if (onlyAtVersion) {
          const { updatedAt } = onlyAtVersion;
          const window = versionWindow(onlyAtVersion);
          if (updatedAt === null) request = request.is('updated_at', null);
          else if (window) request = request.gte('updated_at', window.from).lt('updated_at', window.before);
          else request = request.eq('updated_at', updatedAt);
        }
        return request.select();
      }),
    remove: (table, id) => guarded<Row[]>(() => client.from(table).delete().eq('id', id).select('id')),
    deletedSince: (table, after) => guarded<DeletedSince>(() => client.rpc('deleted_since', { p_table: table, p_after: after })),
    subscribe(table, onChange) {
      return client
        .channel(`${table}_changes`)
        .on('postgres_changes' as never, { event: '*', schema: 'public', table }, (payload: unknown) =>
          onChange(payload as Parameters<typeof onChange>[0]),
        )
        .subscribe();
    },
    async currentUserId() {
      try {
        const { data } = await client.auth.getUser();
        return data.user?.id ?? null;
      } catch {
        return null;
      }
    },
  };
}
