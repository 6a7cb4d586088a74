// An in-memory backend behind the store's backend port, answering with the backend's error codes (PGRST116 for a
// missing single row, 23505 for a duplicate key). Unit tests use it for the online paths.
import type { RealtimeChange, RemoteAnswer, RemoteError, RemoteQuery, RemoteTables, Row } from '../remote';

type Operation = 'select' | 'single' | 'maybeSingle' | 'insert' | 'upsert' | 'update' | 'remove';

export class FakeRemote implements RemoteTables {
  readonly tables = new Map<string, Map<string, Row>>();
  readonly calls: Array<{ operation: Operation; table: string; query?: RemoteQuery; record?: Row; id?: string }> = [];
  private readonly failures = new Map<Operation, RemoteError>();
  private readonly handlers = new Map<string, Array<(change: RealtimeChange) => void>>();
  userId: string | null = 'user-1';

  rows(table: string): Map<string, Row> {
    let rows = this.tables.get(table);
    if (!rows) {
      rows = new Map();
      this.tables.set(table, rows);
    }
    return rows;
  }

  seed(table: string, rows: Row[]): void {
    for (const row of rows) this.rows(table).set(String(row.id), { ...row });
  }

  /** The next call of `operation` answers `error`. */
  failNext(operation: Operation, error: RemoteError): void {
    this.failures.set(operation, error);
  }

  callsOf(operation: Operation, table?: string) {
    return this.calls.filter((call) => call.operation === operation && (!table || call.table === table));
  }

  private failure(operation: Operation): RemoteError | null {
    const error = this.failures.get(operation) ?? null;
    this.failures.delete(operation);
    return error;
  }

  async select(table: string, query: RemoteQuery = {}): Promise<RemoteAnswer<Row[]>> {
    this.calls.push({ operation: 'select', table, query });
    const error = this.failure('select');
    if (error) return { data: null, error };
    let rows = [...this.rows(table).values()].filter((row) =>
      Object.entries(query.equals ?? {}).every(([field, value]) =>
        value === null ? row[field] === null || row[field] === undefined : row[field] === value,
      ),
    );
    for (const [field, values] of Object.entries(query.within ?? {})) rows = rows.filter((row) => values.includes(row[field]));
    if (query.greaterThan) {
      const { field, value } = query.greaterThan;
      rows = rows.filter((row) => String(row[field] ?? '') > value);
    }
    if (query.order) {
      const { field, ascending } = query.order;
      rows.sort((a, b) => ((a[field] as never) < (b[field] as never) ? -1 : 1) * (ascending ? 1 : -1));
    }
    if (query.range) rows = rows.slice(query.range[0], query.range[1] + 1);
    if (typeof query.limit === 'number') rows = rows.slice(0, query.limit);
    return { data: rows.map((row) => ({ ...row })), error: null };
  }

  async single(table: string, id: string): Promise<RemoteAnswer<Row>> {
    this.calls.push({ operation: 'single', table, id });
    const error = this.failure('single');
    if (error) return { data: null, error };
    const row = this.rows(table).get(id);
    if (!row) return { data: null, error: { code: 'PGRST116', message: 'Cannot coerce the result to a single JSON object', status: 406 } };
    return { data: { ...row }, error: null };
  }

  async maybeSingle(table: string, id: string): Promise<RemoteAnswer<Row>> {
    this.calls.push({ operation: 'maybeSingle', table, id });
    const row = this.rows(table).get(id);
    return { data: row ? { ...row } : null, error: null };
  }

  async insert(table: string, record: Row): Promise<RemoteAnswer<null>> {
    this.calls.push({ operation: 'insert', table, record });
    const error = this.failure('insert');
    if (error) return { data: null, error };
    if (this.rows(table).has(String(record.id))) {
      return { data: null, error: { code: '23505', message: 'duplicate key value violates unique constraint', status: 409 } };
    }
    this.rows(table).set(String(record.id), { ...record });
    return { data: null, error: null };
  }

  async upsert(table: string, record: Row): Promise<RemoteAnswer<null>> {
    this.calls.push({ operation: 'upsert', table, record });
    const error = this.failure('upsert');
    if (error) return { data: null, error };
    this.rows(table).set(String(record.id), { ...record });
    return { data: null, error: null };
  }

  async update(table: string, id: string, changes: Row): Promise<RemoteAnswer<null>> {
    this.calls.push({ operation: 'update', table, id, record: changes });
    const error = this.failure('update');
    if (error) return { data: null, error };
    const row = this.rows(table).get(id);
    if (row) this.rows(table).set(id, { ...row, ...changes });
    return { data: null, error: null };
  }

  async remove(table: string, id: string): Promise<RemoteAnswer<null>> {
    this.calls.push({ operation: 'remove', table, id });
    const error = this.failure('remove');
    if (error) return { data: null, error };
    this.rows(table).delete(id);
    return { data: null, error: null };
  }

  subscribe(table: string, onChange: (change: RealtimeChange) => void): { unsubscribe: () => void } {
    const list = this.handlers.get(table) ?? [];
    list.push(onChange);
    this.handlers.set(table, list);
    return { unsubscribe: () => this.handlers.set(table, (this.handlers.get(table) ?? []).filter((h) => h !== onChange)) };
  }

  emit(table: string, change: RealtimeChange): void {
    for (const handler of this.handlers.get(table) ?? []) handler(change);
  }

  async currentUserId(): Promise<string | null> {
    return this.userId;
  }
}
