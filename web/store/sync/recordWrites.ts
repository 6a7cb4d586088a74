// A record's queued writes as one replay. Each entry carries the whole record as it was then, so the record's
// pending entries fold into one write of its latest state, based on the server version the first of them was
// based on: a record's own earlier entries are never a conflict with its later ones.
import type { QueueOperation, StoredRow, SyncQueueEntry } from '../adapters/contract';
import type { Row } from '../remote';
import { QUEUED_VERSIONS_FIELD } from '../records';
import { sameInstant } from './instants';
import { isComparedField, recordsSemanticallyEqual } from './semanticEquality';

export interface RecordWrite {
  tableName: string;
  recordId: string;
  operation: QueueOperation;
  /** The latest state (null for a delete). */
  data: StoredRow | null;
  /** The server version the first folded update was based on. */
  lastKnownServerUpdatedAt: string | null;
  /** The entries folded into this write, in replay order; all of them go when it succeeds. */
  members: SyncQueueEntry[];
}

export const recordKeyOf = (entry: { tableName: string; recordId: string }): string => entry.tableName + '/' + entry.recordId;

function fold(operation: QueueOperation, next: QueueOperation): QueueOperation | null {
  if (next === 'delete') return 'delete';
  if (operation === 'delete') return null; // a record made again after its delete keeps both writes, in order
  return operation === 'create' ? 'create' : next === 'create' ? 'create' : 'update';
}

/**
 * Folds the leading run of a record's entries (in replay order) into one write. A delete folds everything
 * before it; a write after a delete starts a new run.
 */
export function foldRecordEntries(entries: SyncQueueEntry[]): RecordWrite {
  const [first, ...rest] = entries;
  const write: RecordWrite = {
    tableName: first.tableName,
    recordId: first.recordId,
    operation: first.operation,
    data: first.data,
    lastKnownServerUpdatedAt: first.lastKnownServerUpdatedAt,
    members: [first],
  };
  for (const entry of rest) {
    const operation = fold(write.operation, entry.operation);
    if (!operation) break;
    write.operation = operation;
    write.data = entry.data;
    write.members.push(entry);
  }
  return write;
}

/**
 * Whether the server row is a version this device wrote itself (a write whose answer the network lost): one of
 * the record's queued writes bears its stamp and every field that write sent holds there. The stamp alone does
 * not tell: two devices whose clocks read earlier than the version they both edit stamp their edits with the
 * same instant just after it.
 */
export function isOwnVersion(write: RecordWrite, serverRow: Row): boolean {
  return write.members.some((entry) => versionsCarried(entry.data).some((sent) => sameInstant(sent.updated_at, serverRow.updated_at) && holdsSentFields(sent, serverRow)));
}

/** The versions of the record an entry's data stands for: its own, and those of the entries folded into it. */
export function versionsCarried(data: StoredRow | null): Row[] {
  if (!data) return [];
  const folded = data[QUEUED_VERSIONS_FIELD];
  return [data, ...(Array.isArray(folded) ? folded.filter((version): version is Row => Boolean(version) && typeof version === 'object') : [])];
}

/**
 * Every field of `sent` the backend has a column for (and that is not bookkeeping) holds the same value in `row`;
 * a number the backend answers for numeric text sent counts as the same.
 */
function holdsSentFields(sent: Row, row: Row): boolean {
  const same = (name: string) => {
    const [mine, theirs] = [sent[name], row[name]];
    if (recordsSemanticallyEqual({ [name]: mine }, { [name]: theirs })) return true;
    return typeof theirs === 'number' && typeof mine === 'string' && mine.trim() !== '' && Number(mine) === theirs;
  };
  return Object.keys(sent).every((name) => !isComparedField(name) || !(name in row) || same(name));
}

/** The write as a queue entry, for the helpers that read one (clean-up, conflict records, parents). */
export function asEntry(write: RecordWrite): SyncQueueEntry {
  return {
    ...write.members[0],
    operation: write.operation,
    data: write.data,
    lastKnownServerUpdatedAt: write.lastKnownServerUpdatedAt,
  };
}
