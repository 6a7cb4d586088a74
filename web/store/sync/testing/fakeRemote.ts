// A small in-memory backend behind the store's table port, for unit tests of the engine: rows per table,
// known columns, foreign keys, and failures scripted per method and table.
import type { RemoteAnswer, RemoteError, RemoteTables, Row } from '../../remote';

type Method = 'select' | 'single' | 'maybeSingle' | 'insert' | 'upsert' | 'update' | 'remove';

export interface ScriptedFailure {
  method: Method;
  table: string;
  /** An answered error, or a thrown one (`throws`). */
  error: RemoteError | Error;
  throws?: boolean;
  times: number;
  /** Never answer (a request that hangs until the caller gives up). */
  hang?: boolean;
}

export interface Call {
  method: Method;
  table: string;
  id?: string;
  record?: Row;
}

export function createFakeRemote() {
  const tables = new Map<string, Map<string, Row>>();
  const columns = new Map<string, Set<string>>();
  const foreignKeys: Array<{ table: string; field: string; parent: string }> = [];
  const failures: ScriptedFailure[] = [];
  const calls: Call[] = [];
  let userId: string | null = 'user-1';

  const rowsOf = (table: string) => {
    let rows = tables.get(table);
    if (!rows) {
      rows = new Map();
      tables.set(table, rows);
    }
    return rows;
  };

  async function scripted(method: Method, table: string): Promise<RemoteAnswer<never> | null> {
    const index = failures.findIndex((failure) => failure.method === method && failure.table === table && failure.times > 0);
    if (index < 0) return null;
    const failure = failures[index];
    failure.times -= 1;
    if (failure.hang) await new Promise(() => undefined);
    if (failure.throws) throw failure.error;
    return { data: null, error: failure.error as RemoteError };
  }

  function refuse(table: string, record: Row): RemoteError | null {
    const known = columns.get(table);
    if (known) {
      const unknown = Object.keys(record).find((name) => !known.has(name));
      if (unknown) {
        return { code: 'PGRST204', message: `Could not find the '${unknown}' column of '${table}' in the schema cache`, status: 400 };
      }
    }
    for (const key of foreignKeys.filter((candidate) => candidate.table === table)) {
      const value = record[key.field];
      if (typeof value === 'string' && !rowsOf(key.parent).has(value)) {
        return {
          code: '23503',
          message: `insert or update on table "${table}" violates foreign key constraint "${table}_${key.field}_fkey"`,
          details: `Key (${key.field})=(${value}) is not present in table "${key.parent}".`,
          status: 409,
        };
      }
    }
    return null;
  }

  const ok = <T>(data: T): RemoteAnswer<T> => ({ data, error: null });

  const remote: RemoteTables = {
    async select(table) {
      calls.push({ method: 'select', table });
      return (await scripted('select', table)) ?? ok([...rowsOf(table).values()].map((row) => ({ ...row })));
    },
    async single(table, id) {
      calls.push({ method: 'single', table, id });
      const failed = await scripted('single', table);
      if (failed) return failed;
      const row = rowsOf(table).get(id);
      return row ? ok({ ...row }) : { data: null, error: { code: 'PGRST116', message: 'JSON object requested, multiple (or no) rows returned' } };
    },
    async maybeSingle(table, id) {
      calls.push({ method: 'maybeSingle', table, id });
      const failed = await scripted('maybeSingle', table);
      if (failed) return failed;
      const row = rowsOf(table).get(id);
      return ok(row ? { ...row } : (null as unknown as Row));
    },
    async insert(table, record) {
      calls.push({ method: 'insert', table, id: String(record.id), record: { ...record } });
      const failed = await scripted('insert', table);
      if (failed) return failed;
      const refused = refuse(table, record);
      if (refused) return { data: null, error: refused };
      if (rowsOf(table).has(String(record.id))) {
        return {
          data: null,
          error: { code: '23505', message: `duplicate key value violates unique constraint "${table}_pkey"`, status: 409 },
        };
      }
      rowsOf(table).set(String(record.id), { ...record });
      return ok(null);
    },
    async upsert(table, record) {
      calls.push({ method: 'upsert', table, id: String(record.id), record: { ...record } });
      const failed = await scripted('upsert', table);
      if (failed) return failed;
      rowsOf(table).set(String(record.id), { ...record });
      return ok(null);
    },
    async update(table, id, changes) {
      calls.push({ method: 'update', table, id, record: { ...changes } });
      const failed = await scripted('update', table);
      if (failed) return failed;
      const refused = refuse(table, changes);
      if (refused) return { data: null, error: refused };
      const row = rowsOf(table).get(id);
      if (row) rowsOf(table).set(id, { ...row, ...changes });
      return ok(null);
    },
    async remove(table, id) {
      calls.push({ method: 'remove', table, id });
      const failed = await scripted('remove', table);
      if (failed) return failed;
      rowsOf(table).delete(id);
      return ok(null);
    },
    subscribe: () => ({ unsubscribe: () => undefined }),
    currentUserId: async () => userId,
  };

  return {
    remote,
    calls,
    row: (table: string, id: string) => rowsOf(table).get(id) ?? null,
    seed: (table: string, row: Row) => void rowsOf(table).set(String(row.id), { ...row }),
    knownColumns: (table: string, names: string[]) => void columns.set(table, new Set(names)),
    foreignKey: (table: string, field: string, parent: string) => void foreignKeys.push({ table, field, parent }),
    fail: (failure: Omit<ScriptedFailure, 'times'> & { times?: number }) => void failures.push({ times: 1, ...failure }),
    setUser: (id: string | null) => {
      userId = id;
    },
    writes: () => calls.filter((call) => call.method !== 'select' && call.method !== 'maybeSingle' && call.method !== 'single'),
  };
}

export type FakeRemote = ReturnType<typeof createFakeRemote>;
