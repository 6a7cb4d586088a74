// The backend tables and procedures the permission services talk to directly (memberships and grants
// need the server's answer at once, so they do not go through the local store). One narrow port; the
// real one sits over the backend client, tests pass an in-memory fake.
import type { SupabaseClient } from '@supabase/supabase-js';
import { normaliseEmail, type Row } from './types';

export interface BackendFilter {
  /** field → value; null means IS NULL. */
  eq?: Record<string, unknown>;
  /** field → accepted values. */
  in?: Record<string, readonly unknown[]>;
  /** field → e-mail address, matched ignoring letter case and surrounding spaces. */
  sameEmail?: Record<string, string>;
}

export interface BackendError {
  message: string;
  code?: string;
  /** The request never got an answer (network down, time-out): the caller may answer from local rows. */
  unanswered?: boolean;
}

export interface BackendAnswer<T> {
  data: T | null;
  error: BackendError | null;
}

export interface PermissionBackend {
  select(table: string, columns: string, filter: BackendFilter, limit?: number): Promise<BackendAnswer<Row[]>>;
  /** Inserts the rows and reads them back with `columns`. */
  insert(table: string, rows: Row[], columns?: string): Promise<BackendAnswer<Row[]>>;
  upsert(table: string, row: Row, onConflict: string): Promise<BackendAnswer<null>>;
  update(table: string, changes: Row, filter: BackendFilter): Promise<BackendAnswer<null>>;
  remove(table: string, filter: BackendFilter): Promise<BackendAnswer<null>>;
  rpc(name: string, args: Row): Promise<BackendAnswer<unknown>>;
}

/** A backend error answer as a thrown error carrying its message and code. */
export class PermissionBackendError extends Error {
  readonly code?: string;
  constructor(error: BackendError) {
    super(error.message);
    this.name = 'PermissionBackendError';
    this.code = error.code;
  }
}

/** The data of an answer, or throws its error. */
export function dataOrThrow<T>(answer: BackendAnswer<T>): T | null {
  if (answer.error) throw new PermissionBackendError(answer.error);
  return answer.data;
}

/**
 * The case-insensitive pattern for one e-mail. LIKE wildcards in the address are escaped so that
 * "a_b@x.com" never matches "axb@x.com"; the backend turns "*" into "%", so a "*" in an address becomes
 * the one-character wildcard and the caller's exact comparison (`keepSameEmail`) removes near misses.
 */
export function emailPattern(email: string): string {
  return normaliseEmail(email).replace(/[\\%_]/g, (c) => '\\' + c).replace(/\*/g, '_');
}

function keepSameEmail(rows: Row[], sameEmail: Record<string, string> | undefined): Row[] {
  if (!sameEmail) return rows;
  return rows.filter((row) => Object.entries(sameEmail).every(([field, email]) => normaliseEmail(row[field]) === normaliseEmail(email)));
}

function asError(error: unknown): BackendError {
  if (error && typeof error === 'object' && 'message' in error) {
    const { message, code } = error as { message?: unknown; code?: unknown };
    return { message: String(message ?? 'Unknown error'), code: typeof code === 'string' ? code : undefined };
  }
  return { message: String(error) };
}

type Answer = { data: unknown; error: unknown; status?: number };

async function guarded<T>(work: () => PromiseLike<Answer>): Promise<BackendAnswer<T>> {
  try {
    const { data, error, status } = await work();
    // The client reports a request that got no answer with status 0.
    if (error) return { data: null, error: { ...asError(error), ...(status === 0 ? { unanswered: true } : {}) } };
    return { data: (data ?? null) as T | null, error: null };
  } catch (error) {
    return { data: null, error: { ...asError(error), unanswered: true } };
  }
}

// The query builder as these services use it; the client's own generic types are far deeper than
// this untyped-row use needs.
interface Query extends PromiseLike<Answer> {
  eq(field: string, value: unknown): Query;
  is(field: string, value: null): Query;
  in(field: string, values: readonly unknown[]): Query;
  ilike(field: string, pattern: string): Query;
  limit(count: number): Query;
}

function table(client: SupabaseClient, name: string) {
  const from = client.from(name);
  return {
    select: (columns: string) => from.select(columns) as unknown as Query,
    update: (changes: Row) => from.update(changes) as unknown as Query,
    remove: () => from.delete() as unknown as Query,
  };
}

function applyFilter(request: Query, filter: BackendFilter): Query {
  let query = request;
  for (const [field, value] of Object.entries(filter.eq ?? {})) {
    query = value === null || value === undefined ? query.is(field, null) : query.eq(field, value);
  }
  for (const [field, values] of Object.entries(filter.in ?? {})) query = query.in(field, values);
  for (const [field, email] of Object.entries(filter.sameEmail ?? {})) query = query.ilike(field, emailPattern(email));
  return query;
}

/** A filter that would match everything is refused: writes by filter must name their rows. */
function assertNarrow(filter: BackendFilter): void {
  const named = Object.keys(filter.eq ?? {}).length + Object.keys(filter.in ?? {}).length + Object.keys(filter.sameEmail ?? {}).length;
  if (named === 0) throw new Error('A backend write needs a filter');
}

export function createSupabasePermissionBackend(client: SupabaseClient): PermissionBackend {
  return {
    async select(name, columns, filter, limit) {
      const answer = await guarded<Row[]>(() => {
        let request = applyFilter(table(client, name).select(columns), filter);
        if (typeof limit === 'number') request = request.limit(limit);
        return request;
      });
      return answer.data ? { data: keepSameEmail(answer.data, filter.sameEmail), error: null } : answer;
    },
    insert: (table, rows, columns = '*') => guarded<Row[]>(() => client.from(table).insert(rows).select(columns)),
    upsert: (table, row, onConflict) => guarded<null>(() => client.from(table).upsert(row, { onConflict })),
    update(name, changes, filter) {
      assertNarrow(filter);
      return guarded<null>(() => applyFilter(table(client, name).update(changes), filter));
    },
    remove(name, filter) {
      assertNarrow(filter);
      return guarded<null>(() => applyFilter(table(client, name).remove(), filter));
    },
    rpc: (name, args) => guarded<unknown>(() => client.rpc(name, args)),
  };
}
