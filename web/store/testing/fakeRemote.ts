// An in-memory backend behind the store's backend port, answering as the backend does: PGRST116 for a missing
// single row, 23505 for a duplicate key, PGRST204 for a column the table does not have (once its columns are
// declared), 23503 for a missing parent (once a foreign key is declared). Deletions are logged, and a create of
// a deleted record (same id and creation time) is refused with PT410, as the backend's deletion log does.
// Failures can be scripted per operation and table: answered, thrown, or a request that never answers.
import {
  isAtVersion,
  type DeletedSince,
  type RealtimeChange,
  type RemoteAnswer,
  type RemoteError,
  type RemoteQuery,
  type RemoteTables,
  type RowUpdate,
  type RowUpdateOutcome,
  type RowVersion,
  type Row,
} from '../remote';

export type Operation =
  | 'select'
  | 'single'
  | 'maybeSingle'
  | 'insert'
  | 'upsert'
  | 'update'
  | 'remove'
  | 'insertMany'
  | 'removeMany'
  | 'updateMany'
  | 'deletedSince';

const READS: readonly Operation[] = ['select', 'single', 'maybeSingle', 'deletedSince'];

export interface Call {
  operation: Operation;
  table: string;
  query?: RemoteQuery;
  record?: Row;
  id?: string;
  /** The ids a batch named, in its order, and the records it sent (creates). */
  ids?: string[];
  records?: Row[];
}

export interface ScriptedFailure {
  operation: Operation;
  /** The table it applies to; any table when absent. */
  table?: string;
  /** An answered error, or a thrown one (`throws`). */
  error: RemoteError | Error;
  throws?: boolean;
  /** How many calls fail (1 when absent). */
  times?: number;
  /** Never answer (a request that hangs until the caller gives up). */
  hang?: boolean;
}

/** Timestamp columns compare as instants, as the backend's timestamptz does; everything else as text. */
function isGreater(field: string, value: unknown, than: string): boolean {
  if (value === null || value === undefined) return false;
  if (field.endsWith('_at')) {
    const [a, b] = [Date.parse(String(value)), Date.parse(than)];
    if (!Number.isNaN(a) && !Number.isNaN(b)) return a > b;
  }
  return String(value) > than;
}

const ok = <T>(data: T): RemoteAnswer<T> => ({ data, error: null });

export class FakeRemote implements RemoteTables {
  readonly tables = new Map<string, Map<string, Row>>();
  readonly calls: Call[] = [];
  userId: string | null = 'user-1';
  private readonly failures: Array<ScriptedFailure & { times: number }> = [];
  private readonly columns = new Map<string, Set<string>>();
  private readonly foreignKeys: Array<{ table: string; field: string; parent: string }> = [];
  /** `table/id` of rows this user may read but not delete. */
  private readonly kept = new Set<string>();
  private readonly handlers = new Map<string, Array<(change: RealtimeChange) => void>>();
  /** The deletion log: each deleted row's table, id and creation time, in order (the cursor is a position). */
  readonly deletions: Array<{ table: string; id: string; createdAt: unknown }> = [];

  /** The fake as the backend port (it is one). */
  get remote(): RemoteTables {
    return this;
  }

  rows(table: string): Map<string, Row> {
    let rows = this.tables.get(table);
    if (!rows) {
      rows = new Map();
      this.tables.set(table, rows);
    }
    return rows;
  }

  row(table: string, id: string): Row | null {
    return this.rows(table).get(id) ?? null;
  }

  seed(table: string, rows: Row | Row[]): void {
    for (const row of Array.isArray(rows) ? rows : [rows]) this.rows(table).set(String(row.id), { ...row });
  }

  /** The table's columns: a write naming any other is refused as the backend refuses an unknown column. */
  knownColumns(table: string, names: string[]): void {
    this.columns.set(table, new Set(names));
  }

  /** The row rules let this user read the row but not delete it: a delete leaves it without an error. */
  undeletable(table: string, id: string): void {
    this.kept.add(table + '/' + id);
  }

  foreignKey(table: string, field: string, parent: string): void {
    this.foreignKeys.push({ table, field, parent });
  }

  fail(failure: ScriptedFailure): void {
    this.failures.push({ ...failure, times: failure.times ?? 1 });
  }

  /** The next call of `operation`, on any table, answers `error`. */
  failNext(operation: Operation, error: RemoteError): void {
    this.fail({ operation, error });
  }

  setUser(id: string | null): void {
    this.userId = id;
  }

  callsOf(operation: Operation, table?: string): Call[] {
    return this.calls.filter((call) => call.operation === operation && (!table || call.table === table));
  }

  /** Every call that would change the backend. */
  writes(): Call[] {
    return this.calls.filter((call) => !READS.includes(call.operation));
  }

  emit(table: string, change: RealtimeChange): void {
    for (const handler of this.handlers.get(table) ?? []) handler(change);
  }

  private async scripted(operation: Operation, table: string): Promise<RemoteAnswer<never> | null> {
    const failure = this.failures.find(
      (candidate) => candidate.operation === operation && (!candidate.table || candidate.table === table) && candidate.times > 0,
    );
    if (!failure) return null;
    failure.times -= 1;
    if (failure.hang) await new Promise(() => undefined);
    if (failure.throws) throw failure.error;
    return { data: null, error: failure.error as RemoteError };
  }

  /** Another device deletes a row: gone, and in the deletion log. */
  deleteElsewhere(table: string, id: string): void {
    const row = this.rows(table).get(id);
    if (!row) return;
    this.rows(table).delete(id);
    this.deletions.push({ table, id, createdAt: row.created_at });
  }

  private refuseDeletedCreate(table: string, record: Row): RemoteError | null {
    const id = String(record.id);
    const created = record.created_at;
    const deleted = this.deletions.some(
      (entry) => entry.table === table && entry.id === id && created !== undefined && created !== null && Date.parse(String(entry.createdAt)) === Date.parse(String(created)),
    );
    return deleted ? { code: 'PT410', message: `record ${table}/${id} was deleted`, status: 410 } : null;
  }

  private refuse(table: string, record: Row): RemoteError | null {
    const known = this.columns.get(table);
    const unknown = known && Object.keys(record).find((name) => !known.has(name));
    if (unknown) return { code: 'PGRST204', message: `Could not find the '${unknown}' column of '${table}' in the schema cache`, status: 400 };
    for (const key of this.foreignKeys.filter((candidate) => candidate.table === table)) {
      const value = record[key.field];
      if (typeof value === 'string' && !this.rows(key.parent).has(value)) {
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

  async select(table: string, query: RemoteQuery = {}): Promise<RemoteAnswer<Row[]>> {
    this.calls.push({ operation: 'select', table, query });
    const failed = await this.scripted('select', table);
    if (failed) return failed;
    let rows = [...this.rows(table).values()].filter((row) =>
      Object.entries(query.equals ?? {}).every(([field, value]) =>
        value === null ? row[field] === null || row[field] === undefined : row[field] === value,
      ),
    );
    for (const [field, values] of Object.entries(query.within ?? {})) rows = rows.filter((row) => values.includes(row[field]));
    for (const [field, text] of Object.entries(query.equalsIgnoringCase ?? {})) {
      rows = rows.filter((row) => typeof row[field] === 'string' && (row[field] as string).toLowerCase() === text.toLowerCase());
    }
    if (query.greaterThan) {
      const { field, value } = query.greaterThan;
      rows = rows.filter((row) => isGreater(field, row[field], value));
    }
    if (query.order) {
      const { field, ascending } = query.order;
      rows.sort((a, b) => ((a[field] as never) < (b[field] as never) ? -1 : 1) * (ascending ? 1 : -1));
    }
    if (query.range) rows = rows.slice(query.range[0], query.range[1] + 1);
    if (typeof query.limit === 'number') rows = rows.slice(0, query.limit);
    return ok(rows.map((row) => ({ ...row })));
  }

  async single(table: string, id: string): Promise<RemoteAnswer<Row>> {
    this.calls.push({ operation: 'single', table, id });
    const failed = await this.scripted('single', table);
    if (failed) return failed;
    const row = this.rows(table).get(id);
    if (!row) return { data: null, error: { code: 'PGRST116', message: 'Cannot coerce the result to a single JSON object', status: 406 } };
    return ok({ ...row });
  }

  async maybeSingle(table: string, id: string): Promise<RemoteAnswer<Row>> {
    this.calls.push({ operation: 'maybeSingle', table, id });
    const failed = await this.scripted('maybeSingle', table);
    if (failed) return failed;
    const row = this.rows(table).get(id);
    return { data: row ? { ...row } : null, error: null };
  }

  async insert(table: string, record: Row): Promise<RemoteAnswer<null>> {
    this.calls.push({ operation: 'insert', table, id: String(record.id), record: { ...record } });
    const failed = await this.scripted('insert', table);
    if (failed) return failed;
    const refused = this.refuseDeletedCreate(table, record) ?? this.refuse(table, record);
    if (refused) return { data: null, error: refused };
    if (this.rows(table).has(String(record.id))) {
      return { data: null, error: { code: '23505', message: `duplicate key value violates unique constraint "${table}_pkey"`, status: 409 } };
    }
    this.rows(table).set(String(record.id), { ...record });
    return ok(null);
  }

  async upsert(table: string, record: Row): Promise<RemoteAnswer<null>> {
    this.calls.push({ operation: 'upsert', table, id: String(record.id), record: { ...record } });
    const failed = await this.scripted('upsert', table);
    if (failed) return failed;
    const refused = this.rows(table).has(String(record.id)) ? null : this.refuseDeletedCreate(table, record);
    if (refused) return { data: null, error: refused };
    this.rows(table).set(String(record.id), { ...record });
    return ok(null);
  }

  async update(table: string, id: string, changes: Row, onlyAtVersion?: RowVersion): Promise<RemoteAnswer<Row[]>> {
    this.calls.push({ operation: 'update', table, id, record: { ...changes } });
    const failed = await this.scripted('update', table);
    if (failed) return failed;
    const refused = this.refuse(table, changes);
    if (refused) return { data: null, error: refused };
    const row = this.rows(table).get(id);
    if (!row || (onlyAtVersion && !isAtVersion(row.updated_at, onlyAtVersion))) return ok([]);
    const changed = { ...row, ...changes };
    this.rows(table).set(id, changed);
    return ok([{ ...changed }]);
  }

  /** All or none, as one statement of the backend: the first row refused refuses the batch. */
  async insertMany(table: string, records: Row[]): Promise<RemoteAnswer<null>> {
    this.calls.push({ operation: 'insertMany', table, ids: records.map((record) => String(record.id)), records: records.map((record) => ({ ...record })) });
    const failed = await this.scripted('insertMany', table);
    if (failed) return failed;
    const seen = new Set<string>();
    for (const record of records) {
      const refused = this.refuseDeletedCreate(table, record) ?? this.refuse(table, record);
      if (refused) return { data: null, error: refused };
      const id = String(record.id);
      if (this.rows(table).has(id) || seen.has(id)) {
        return { data: null, error: { code: '23505', message: `duplicate key value violates unique constraint "${table}_pkey"`, status: 409 } };
      }
      seen.add(id);
    }
    for (const record of records) this.rows(table).set(String(record.id), { ...record });
    return ok(null);
  }

  async removeMany(table: string, ids: string[]): Promise<RemoteAnswer<Row[]>> {
    this.calls.push({ operation: 'removeMany', table, ids: [...ids] });
    const failed = await this.scripted('removeMany', table);
    if (failed) return failed;
    return ok(ids.flatMap((id) => this.deleteAsUser(table, id)));
  }

  /** Each row on its own, as the backend's batch procedure: a refused row stops nothing else. */
  async updateMany(table: string, updates: RowUpdate[]): Promise<RemoteAnswer<RowUpdateOutcome[]>> {
    this.calls.push({ operation: 'updateMany', table, ids: updates.map((update) => update.id) });
    const failed = await this.scripted('updateMany', table);
    if (failed) return failed;
    const outcomes: RowUpdateOutcome[] = [];
    for (const { id, changes, onlyAtVersion } of updates) {
      const refused = this.refuse(table, changes);
      if (refused) {
        outcomes.push({ id, outcome: 'refused', code: refused.code, message: refused.message, details: refused.details ?? null });
        continue;
      }
      const row = this.rows(table).get(id);
      if (!row) {
        outcomes.push({ id, outcome: 'gone' });
        continue;
      }
      if (onlyAtVersion && !isAtVersion(row.updated_at, onlyAtVersion)) {
        outcomes.push({ id, outcome: 'unchanged', row: { ...row } });
        continue;
      }
      const changed = { ...row, ...changes };
      this.rows(table).set(id, changed);
      outcomes.push({ id, outcome: 'updated', row: { ...changed } });
    }
    return ok(outcomes);
  }

  async remove(table: string, id: string): Promise<RemoteAnswer<Row[]>> {
    this.calls.push({ operation: 'remove', table, id });
    const failed = await this.scripted('remove', table);
    if (failed) return failed;
    return ok(this.deleteAsUser(table, id));
  }

  /** The rows a delete by this user removes, as the backend answers them. */
  private deleteAsUser(table: string, id: string): Row[] {
    if (!this.rows(table).has(id) || this.kept.has(table + '/' + id)) return [];
    this.deleteElsewhere(table, id);
    return [{ id }];
  }

  async deletedSince(table: string, after: string | null): Promise<RemoteAnswer<DeletedSince>> {
    this.calls.push({ operation: 'deletedSince', table });
    const failed = await this.scripted('deletedSince', table);
    if (failed) return failed;
    const ids =
      after === null ? [] : this.deletions.slice(Number(after)).filter((entry) => entry.table === table).map((entry) => entry.id);
    return ok({ cursor: String(this.deletions.length), ids: [...new Set(ids)] });
  }

  subscribe(table: string, onChange: (change: RealtimeChange) => void): { unsubscribe: () => void } {
    this.handlers.set(table, [...(this.handlers.get(table) ?? []), onChange]);
    return { unsubscribe: () => this.handlers.set(table, (this.handlers.get(table) ?? []).filter((h) => h !== onChange)) };
  }

  async currentUserId(): Promise<string | null> {
    return this.userId;
  }
}

export function createFakeRemote(): FakeRemote {
  return new FakeRemote();
}
