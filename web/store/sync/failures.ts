// How the engine reads a failed backend call: a network abort (wait, untouched), an error that can never
// succeed (drop), a column the backend does not know (strip and retry), a duplicate create (update instead),
// or an ordinary failure (count the attempt).
import type { SyncQueueEntry } from '../adapters/contract';

export interface Failure {
  message: string;
  code?: string;
  status?: number;
  name?: string;
  details?: string | null;
}

// The backend client reports a request that never got an answer as an error with status 0 and a message
// "<error name>: <text>" (no `name` of its own), so the name is looked for in the text as well.
const NETWORK_ABORT_MARKERS = [
  'Fetch is aborted',
  'Load failed',
  'The operation was aborted',
  'Forced offline',
  'NetworkError',
  'AbortError',
  'Network timeout',
  'Failed to fetch',
  'fetch failed',
];

const PERMANENT_MARKERS = [
  'violates foreign key constraint',
  'violates not-null constraint',
  'violates unique constraint',
  'duplicate key',
  'already exists',
  'violates row-level security policy',
  'violates check constraint',
];
// Foreign key, not null, unique, a row rule (row security or a missing privilege), a check constraint.
const PERMANENT_CODES = new Set(['23503', '23502', '23505', '42501', '23514']);

/** Errors of a start-up reset: failed entries whose last error was really the network. */
export const NETWORK_ABORT_TEXTS: readonly string[] = NETWORK_ABORT_MARKERS;

function field(value: unknown, key: string): unknown {
  return value && typeof value === 'object' ? (value as Record<string, unknown>)[key] : undefined;
}

function text(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

/** Anything thrown or answered as a failure, with the message rule: message, else code, else text. */
export function describeFailure(error: unknown): Failure {
  const message = text(field(error, 'message'));
  const code = text(field(error, 'code')) ?? (typeof field(error, 'code') === 'number' ? String(field(error, 'code')) : undefined);
  const status = field(error, 'status');
  const details = field(error, 'details');
  const plain = typeof error === 'string' ? error : error === null || error === undefined ? undefined : text(String(error));
  return {
    message: message ?? code ?? (plain && plain !== '[object Object]' ? plain : undefined) ?? 'Unknown error',
    code,
    status: typeof status === 'number' ? status : undefined,
    name: text(field(error, 'name')),
    details: typeof details === 'string' ? details : null,
  };
}

export function isNetworkAbort(failure: Failure): boolean {
  return (
    failure.name === 'AbortError' ||
    failure.status === 0 ||
    NETWORK_ABORT_MARKERS.some((marker) => failure.message.includes(marker))
  );
}

/** The backend refused to create a record again that was deleted after it was first created (410 Gone). */
export function isDeletedOnServer(failure: Failure): boolean {
  return failure.code === 'PT410' || failure.status === 410;
}

export function isPermanentFailure(failure: Failure): boolean {
  return (
    PERMANENT_MARKERS.some((marker) => failure.message.includes(marker)) ||
    failure.status === 409 ||
    (failure.code !== undefined && PERMANENT_CODES.has(failure.code))
  );
}

export function isForeignKeyFailure(failure: Failure): boolean {
  return failure.code === '23503' || failure.message.includes('violates foreign key constraint');
}

/**
 * A create that met an existing row. Only the code and the message decide: the backend also answers a
 * missing parent (foreign key) with HTTP 409, and turning that into an update would silently lose the record.
 */
export function isDuplicateOnCreate(failure: Failure): boolean {
  return (
    failure.code === '23505' ||
    failure.code === '409' ||
    ['duplicate', 'already exists', 'conflict'].some((marker) => failure.message.includes(marker))
  );
}

export function isUnknownColumn(failure: Failure): boolean {
  const message = failure.message;
  return message.includes('column') && (message.includes('does not exist') || message.includes('Could not find'));
}

const COLUMN_PATTERNS = [/['"](\w+)['"]\s+column/, /column\s+['"](\w+)['"]/, /column\s+(\w+)/];

/** The column an "unknown column" message names, or null. */
export function unknownColumnName(message: string): string | null {
  for (const pattern of COLUMN_PATTERNS) {
    const match = pattern.exec(message);
    if (match) return match[1];
  }
  return null;
}

/**
 * The record without the column an "unknown column" message names, logged; null when the message names no
 * column the record has (retrying would change nothing).
 */
export function stripUnknownColumn<T extends Record<string, unknown>>(record: T, message: string): Partial<T> | null {
  const column = unknownColumnName(message);
  if (!column || !(column in record)) return null;
  const { [column]: _removed, ...rest } = record;
  console.info('[SyncEngine] Stripped unknown column ' + JSON.stringify(column) + ' and will retry');
  return rest as Partial<T>;
}

/** The row a foreign-key failure says is missing: `Key (artist_id)=(a1) is not present in table "artists".` */
export function missingParentOf(failure: Failure): { table: string | null; id: string } | null {
  const match = /Key \(([^)]+)\)=\((.*)\) is not present in table "([^"]+)"/.exec(failure.details ?? '');
  return match ? { table: match[3], id: match[2] } : null;
}

/** Whether `candidate` is a queued create of the row a foreign-key failure of `child` misses. */
export function isQueuedParentCreate(candidate: SyncQueueEntry, child: SyncQueueEntry, failure: Failure): boolean {
  if (candidate.operation !== 'create' || candidate.localId === child.localId) return false;
  const missing = missingParentOf(failure);
  if (missing) return candidate.recordId === missing.id && (missing.table === null || candidate.tableName === missing.table);
  // Without the backend's details, any queued create that the child's fields point at is taken as its parent.
  const references = Object.values(child.data ?? {}).filter((value): value is string => typeof value === 'string');
  return candidate.recordId !== child.recordId && references.includes(candidate.recordId);
}
