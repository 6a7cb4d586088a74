// What the store needs of the backend, as one narrow port: table reads and writes, realtime changes and the
// signed-in user. The real implementation sits over the backend client (remoteSupabase.ts); tests pass a fake.
export type Row = Record<string, unknown>;

export interface RemoteError {
  message: string;
  code?: string;
  details?: string | null;
  hint?: string | null;
  status?: number;
}

export interface RemoteQuery {
  /** Column list, "*" when absent. */
  columns?: string;
  /** field → value; null means IS NULL. */
  equals?: Record<string, unknown>;
  /** field → values (IN). */
  within?: Record<string, unknown[]>;
  greaterThan?: { field: string; value: string };
  /** field → text the field must equal, ignoring case (the backend's ILIKE with the pattern's wildcards escaped). */
  equalsIgnoringCase?: Record<string, string>;
  order?: { field: string; ascending: boolean };
  limit?: number;
  /** Inclusive row range, as the backend's paging. */
  range?: [number, number];
}

export interface RemoteAnswer<T> {
  data: T | null;
  error: RemoteError | null;
}

export type RealtimeEvent = 'INSERT' | 'UPDATE' | 'DELETE';

export interface RealtimeChange {
  eventType: RealtimeEvent;
  new: Row;
  old: Row;
  [key: string]: unknown;
}

/**
 * A row's `updated_at` as last read: the write applies only while the row is still at that instant. The backend
 * answers instants to the millisecond, so the version read stands for that whole millisecond.
 */
export interface RowVersion {
  updatedAt: string | null;
}

/** Deletions learnt from the backend's deletion log: ids this user could read, and the cursor to ask with next. */
export interface DeletedSince {
  cursor: string;
  ids: string[];
}

/** One row's change of a batch (RemoteTables.updateMany): written only while the row is at `onlyAtVersion`. */
export interface RowUpdate {
  id: string;
  changes: Row;
  onlyAtVersion?: RowVersion;
}

/**
 * What a batch did to one row: written (`row` as it is now), left as it was (at another version, or not
 * writable by the caller: `row` as the caller reads it now), gone (the caller reads no such row), or refused
 * with the backend's reason.
 */
export type RowUpdateOutcome =
  | { id: string; outcome: 'updated'; row: Row }
  | { id: string; outcome: 'unchanged'; row?: Row }
  | { id: string; outcome: 'gone' }
  | { id: string; outcome: 'refused'; code?: string; message: string; details?: string | null };

export interface RemoteTables {
  select(table: string, query?: RemoteQuery): Promise<RemoteAnswer<Row[]>>;
  /** Exactly one row by id: a missing row is the error PGRST116. */
  single(table: string, id: string, columns?: string): Promise<RemoteAnswer<Row>>;
  /** Zero or one row by id. */
  maybeSingle(table: string, id: string, columns?: string): Promise<RemoteAnswer<Row>>;
  insert(table: string, record: Row): Promise<RemoteAnswer<null>>;
  upsert(table: string, record: Row): Promise<RemoteAnswer<null>>;
  /** Creates all the records in one request; the backend takes all or none (a refusal names one of them). */
  insertMany(table: string, records: Row[]): Promise<RemoteAnswer<null>>;
  /**
   * Deletes the rows `ids` in one request (ids the backend does not have are no error); all or none. Answers the
   * rows deleted: a row the row rules let this user read but not delete is left, silently, as the backend does.
   */
  removeMany(table: string, ids: string[]): Promise<RemoteAnswer<Row[]>>;
  /** Applies each row's change in one request; answers each row's outcome, in the order given. */
  updateMany(table: string, updates: RowUpdate[]): Promise<RemoteAnswer<RowUpdateOutcome[]>>;
  /**
   * Changes the row `id`; answers the rows changed (none when the row is missing, not writable, or, with
   * `onlyAtVersion`, no longer at that version).
   */
  update(table: string, id: string, changes: Row, onlyAtVersion?: RowVersion): Promise<RemoteAnswer<Row[]>>;
  /** Deletes the row `id`; answers the rows deleted (none when the row is missing or this user may not delete it). */
  remove(table: string, id: string): Promise<RemoteAnswer<Row[]>>;
  /**
   * Ids of the table's rows deleted since `after` (a cursor answered before) that this user could read; without
   * `after`, none, only the cursor of now.
   */
  deletedSince(table: string, after: string | null): Promise<RemoteAnswer<DeletedSince>>;
  /** Opens the table's change channel; answers the channel, which the caller unsubscribes. */
  subscribe(table: string, onChange: (change: RealtimeChange) => void): unknown;
  currentUserId(): Promise<string | null>;
}

/**
 * An ILIKE pattern that matches `text` alone: LIKE's own wildcards are escaped. The backend also reads "*" as
 * "%" and offers no escape for it, so callers that need an exact match check the answered rows once more.
 */
export function exactLikePattern(text: string): string {
  return text.replace(/[\\%_]/g, (character) => '\\' + character);
}

/** A backend error as something a caller can throw and test: the message plus the backend's code. */
export class BackendError extends Error {
  readonly code?: string;
  readonly details?: string | null;
  readonly hint?: string | null;
  readonly status?: number;

  constructor(error: RemoteError) {
    super(error.message);
    this.name = 'BackendError';
    this.code = error.code;
    this.details = error.details;
    this.hint = error.hint;
    this.status = error.status;
  }
}

/** Any thrown value as a remote error (network failures reach us as thrown errors). */
export function asRemoteError(error: unknown): RemoteError {
  if (error && typeof error === 'object' && 'message' in error) {
    const value = error as Partial<RemoteError> & { name?: string };
    return { message: String(value.message), code: value.code, details: value.details, hint: value.hint, status: value.status };
  }
  return { message: String(error) };
}

/** The version of a row as read from the backend; none for a table without `updated_at`. */
export function versionOf(row: Row): RowVersion | undefined {
  if (!('updated_at' in row)) return undefined;
  return { updatedAt: typeof row.updated_at === 'string' ? row.updated_at : null };
}

/** Whether a row's `updated_at` is still the version read. */
export function isAtVersion(updatedAt: unknown, version: RowVersion): boolean {
  if (version.updatedAt === null) return updatedAt === null || updatedAt === undefined;
  const window = versionWindow(version);
  const instant = typeof updatedAt === 'string' ? Date.parse(updatedAt) : NaN;
  if (!window || Number.isNaN(instant)) return updatedAt === version.updatedAt;
  return instant >= Date.parse(window.from) && instant < Date.parse(window.before);
}

/**
 * The instants a version read from the backend stands for: from it to the next millisecond (the backend cuts
 * finer instants down to the millisecond). Null for a version without an instant.
 */
export function versionWindow(version: RowVersion): { from: string; before: string } | null {
  const instant = Date.parse(version.updatedAt ?? '');
  if (Number.isNaN(instant)) return null;
  return { from: new Date(instant).toISOString(), before: new Date(instant + 1).toISOString() };
}
