// Sending one record's queued writes to the backend. The answer is an outcome for the drain to act on; nothing
// here touches the queue or the local copy.
import { versionOf, type RemoteAnswer, type Row } from '../remote';
import { recordForServer } from './cleanRecord';
import { syncBackend } from './engineContext';
import {
  describeFailure,
  isDeletedOnServer,
  isDuplicateOnCreate,
  isUnknownColumn,
  stripUnknownColumn,
  unknownColumnName,
  type Failure,
} from './failures';
import { sameInstant } from './instants';
import { isOwnVersion, type RecordWrite } from './recordWrites';

export type PushOutcome =
  /** Written; `stripped` names the fields the backend has no column for (they were left out). */
  | { kind: 'synced'; sent: Row | null; stripped: string[] }
  /** A write of a record the backend no longer has (an update), or deleted since it was created: nothing to write. */
  | { kind: 'gone' }
  | { kind: 'conflict'; serverRow: Row }
  | { kind: 'failed'; failure: Failure };

/** Retries of one write after removing a column the backend does not know. */
export const MAX_COLUMN_STRIPS = 5;

async function call<T>(request: () => Promise<RemoteAnswer<T>>): Promise<{ data: T | null; failure: Failure | null }> {
  try {
    const answer = await request();
    return { data: answer.data, failure: answer.error ? describeFailure(answer.error) : null };
  } catch (error) {
    return { data: null, failure: describeFailure(error) };
  }
}

/** Writes `record`, removing each column the backend names as unknown and trying again (at most five times). */
async function writeStrippingUnknownColumns<T>(
  record: Row,
  write: (record: Row) => Promise<RemoteAnswer<T>>,
): Promise<{ failure: Failure | null; sent: Row; stripped: string[]; data: T | null }> {
  let sent = record;
  const stripped: string[] = [];
  let { failure, data } = await call(() => write(sent));
  for (let strips = 0; failure && isUnknownColumn(failure) && strips < MAX_COLUMN_STRIPS; strips += 1) {
    const without = stripUnknownColumn(sent, failure.message);
    if (!without) break;
    stripped.push(unknownColumnName(failure.message) ?? '');
    sent = without;
    ({ failure, data } = await call(() => write(sent)));
  }
  return { failure, sent, stripped, data };
}

export function outgoingRecord(write: RecordWrite): Row {
  const record = recordForServer(write.tableName, write.data ?? {});
  if (record.id === undefined || record.id === null) record.id = write.recordId;
  return record;
}

async function pushCreate(write: RecordWrite): Promise<PushOutcome> {
  const { remote } = syncBackend();
  const table = write.tableName;
  const id = write.recordId;
  let { failure, sent, stripped } = await writeStrippingUnknownColumns(outgoingRecord(write), (record) => remote.insert(table, record));
  if (failure && isDuplicateOnCreate(failure)) {
    // The row is there already: this create reached the backend before and its answer was lost. Since then
    // another device may have changed it, so it is written as an update based on the version created here.
    const existing = await call(() => remote.maybeSingle(table, id));
    if (existing.failure) return { kind: 'failed', failure: existing.failure };
    if (existing.data) {
      const created = write.members[0].data?.updated_at;
      const outcome = await pushUpdate({ ...write, operation: 'update', lastKnownServerUpdatedAt: typeof created === 'string' ? created : null });
      return outcome.kind === 'synced' ? { ...outcome, stripped: [...stripped, ...outcome.stripped] } : outcome;
    }
    // Written over by id. An update would answer success without touching anything when the duplicate was
    // another unique key than the id, and the record would never reach the backend.
    console.info('[SyncEngine] Duplicate/conflict (' + (failure.code ?? '') + '), trying update instead for ' + table + '/' + id);
    const again = await writeStrippingUnknownColumns(sent, (record) => remote.upsert(table, record));
    ({ failure, sent } = again);
    stripped = [...stripped, ...again.stripped];
  }
  // A create that reached the backend before, whose record another device has deleted since: the delete stands.
  if (failure && isDeletedOnServer(failure)) return { kind: 'gone' };
  if (failure) return { kind: 'failed', failure };
  return { kind: 'synced', sent, stripped };
}

/**
 * Whether the server row is another version than the one this edit was based on, and not one of this record's
 * own queued versions (written by a push whose answer the network lost). Versions are compared for identity,
 * never for order: each is stamped by its writer's clock, and clocks differ.
 */
export function conflictsWith(write: RecordWrite, serverRow: Row): boolean {
  const base = write.lastKnownServerUpdatedAt;
  return Boolean(base) && !sameInstant(serverRow.updated_at, base) && !isOwnVersion(write, serverRow);
}

/** Reads of a row that changed again between the read and the conditional write, before giving up for now. */
export const MAX_VERSION_RACES = 3;

/**
 * Writes over the server row only while it is still at the version the conflict check read: a write from
 * another device that lands between the read and the write makes the write change nothing, and the row is
 * read again (gone, a conflict, or written at its new version).
 */
async function pushUpdate(write: RecordWrite): Promise<PushOutcome> {
  const { remote } = syncBackend();
  const table = write.tableName;
  const id = write.recordId;
  for (let race = 0; race < MAX_VERSION_RACES; race += 1) {
    const read = await call(() => remote.maybeSingle(table, id));
    if (read.failure) return { kind: 'failed', failure: read.failure };
    const serverRow = read.data;
    if (!serverRow) return { kind: 'gone' };
    if (conflictsWith(write, serverRow)) return { kind: 'conflict', serverRow };
    const version = versionOf(serverRow);
    const { failure, sent, stripped, data } = await writeStrippingUnknownColumns(outgoingRecord(write), (record) =>
      remote.update(table, id, record, version),
    );
    if (failure) return { kind: 'failed', failure };
    if (!Array.isArray(data) || data.length > 0) return { kind: 'synced', sent, stripped };
    console.info('[SyncEngine] ' + table + '/' + id + ' changed on the server while it was written — reading it again');
  }
  return { kind: 'failed', failure: { message: 'The server did not take the change of ' + table + '/' + id + ': the record kept changing or is not writable' } };
}

/**
 * Of `ids` sent for deletion, those the backend still has although it answered no error: the row rules filter a
 * delete this user may not make instead of refusing it, so a row left behind is read back to tell "not allowed"
 * from "already gone". Answers the ids kept, or the failure of that read.
 */
export async function keptByRowRules(table: string, ids: string[], deleted: Row[] | null): Promise<{ kept: Set<string>; failure: Failure | null }> {
  const gone = new Set((deleted ?? []).map((row) => String(row.id)));
  const unanswered = ids.filter((id) => !gone.has(id));
  if (unanswered.length === 0) return { kept: new Set(), failure: null };
  const { data, failure } = await call(() => syncBackend().remote.select(table, { columns: 'id', within: { id: unanswered } }));
  return { kept: new Set((data ?? []).map((row) => String(row.id))), failure };
}

/** The refusal of a delete the row rules filtered out: permanent, as the backend's own refusals are. */
export function refusedDelete(table: string, id: string): Failure {
  return { message: 'The backend kept ' + table + '/' + id + ': this account may not delete it', code: '42501', status: 403 };
}

async function pushDelete(write: RecordWrite): Promise<PushOutcome> {
  const { data, failure } = await call(() => syncBackend().remote.remove(write.tableName, write.recordId));
  // A row the backend no longer has is as deleted as it gets.
  if (failure && failure.code !== 'PGRST116') return { kind: 'failed', failure };
  if (!failure) {
    const check = await keptByRowRules(write.tableName, [write.recordId], data);
    if (check.failure) return { kind: 'failed', failure: check.failure };
    if (check.kept.has(write.recordId)) return { kind: 'failed', failure: refusedDelete(write.tableName, write.recordId) };
  }
  return { kind: 'synced', sent: null, stripped: [] };
}

export function pushWrite(write: RecordWrite): Promise<PushOutcome> {
  switch (write.operation) {
    case 'create':
      return pushCreate(write);
    case 'update':
      return pushUpdate(write);
    case 'delete':
      return pushDelete(write);
    default:
      return Promise.resolve({ kind: 'failed', failure: { message: 'Unknown queue operation: ' + String(write.operation) } });
  }
}
