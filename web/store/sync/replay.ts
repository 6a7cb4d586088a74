// Sending one queue entry to the backend. The answer is an outcome for the drain to act on; nothing here
// touches the queue itself.
import type { SyncQueueEntry } from '../adapters/contract';
import type { RemoteAnswer, Row } from '../remote';
import { recordForServer } from './cleanRecord';
import { syncBackend } from './engineContext';
import { describeFailure, isDuplicateOnCreate, isUnknownColumn, stripUnknownColumn, type Failure } from './failures';
import { isLaterInstant } from './instants';
import { markLocalSynced } from './localRecords';

export type PushOutcome =
  | { kind: 'synced' }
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
async function writeStrippingUnknownColumns(
  record: Row,
  write: (record: Row) => Promise<RemoteAnswer<null>>,
): Promise<{ failure: Failure | null; sent: Row }> {
  let sent = record;
  let { failure } = await call(() => write(sent));
  for (let strips = 0; failure && isUnknownColumn(failure) && strips < MAX_COLUMN_STRIPS; strips += 1) {
    const stripped = stripUnknownColumn(sent, failure.message);
    if (!stripped) break;
    sent = stripped;
    ({ failure } = await call(() => write(sent)));
  }
  return { failure, sent };
}

function outgoingRecord(entry: SyncQueueEntry): Row {
  const record = recordForServer(entry.tableName, entry.data ?? {});
  if (record.id === undefined || record.id === null) record.id = entry.recordId;
  return record;
}

async function pushCreate(entry: SyncQueueEntry): Promise<PushOutcome> {
  const { remote } = syncBackend();
  const table = entry.tableName;
  const id = entry.recordId;
  let { failure, sent } = await writeStrippingUnknownColumns(outgoingRecord(entry), (record) => remote.insert(table, record));
  if (failure && isDuplicateOnCreate(failure)) {
    console.info('[SyncEngine] Duplicate/conflict (' + (failure.code ?? '') + '), trying update instead for ' + table + '/' + id);
    ({ failure, sent } = await writeStrippingUnknownColumns(sent, (record) => remote.update(table, id, record)));
  }
  if (failure) return { kind: 'failed', failure };
  await markLocalSynced(table, id, sent, sent.updated_at);
  return { kind: 'synced' };
}

async function pushUpdate(entry: SyncQueueEntry): Promise<PushOutcome> {
  const { remote } = syncBackend();
  const table = entry.tableName;
  const id = entry.recordId;
  const read = await call(() => remote.maybeSingle(table, id));
  if (read.failure) return { kind: 'failed', failure: read.failure };
  const serverRow = read.data;
  if (serverRow && entry.lastKnownServerUpdatedAt && isLaterInstant(serverRow.updated_at, entry.lastKnownServerUpdatedAt)) {
    return { kind: 'conflict', serverRow };
  }
  const { failure, sent } = await writeStrippingUnknownColumns(outgoingRecord(entry), (record) => remote.update(table, id, record));
  if (failure) return { kind: 'failed', failure };
  await markLocalSynced(table, id, sent, sent.updated_at);
  return { kind: 'synced' };
}

async function pushDelete(entry: SyncQueueEntry): Promise<PushOutcome> {
  const { failure } = await call(() => syncBackend().remote.remove(entry.tableName, entry.recordId));
  // A row the backend no longer has is as deleted as it gets.
  if (failure && failure.code !== 'PGRST116') return { kind: 'failed', failure };
  return { kind: 'synced' };
}

export function pushEntry(entry: SyncQueueEntry): Promise<PushOutcome> {
  switch (entry.operation) {
    case 'create':
      return pushCreate(entry);
    case 'update':
      return pushUpdate(entry);
    case 'delete':
      return pushDelete(entry);
    default:
      return Promise.resolve({ kind: 'failed', failure: { message: 'Unknown queue operation: ' + String(entry.operation) } });
  }
}
