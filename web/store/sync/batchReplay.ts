// Sending the queued writes of many records of one table together: creates and deletes as one bulk request,
// updates as one call that applies each row's change only while the row is still at the version its edit was
// based on, and answers each row it did not write as the backend has it now. The answer is one outcome per
// write, as pushWrite gives for a single one; nothing here touches the queue or the local copies. A bulk
// request the backend refuses as a whole is split until each refused write stands alone and is sent as a
// single write (which names its own reason, strips unknown columns, or finds its create already made); the
// others go through.
import type { RowUpdateOutcome, RowVersion } from '../remote';
import { syncBackend } from './engineContext';
import { describeFailure, isNetworkAbort, isUnknownColumn, type Failure } from './failures';
import type { RecordWrite } from './recordWrites';
import { conflictsWith, keptByRowRules, outgoingRecord, pushWrite, refusedDelete, type PushOutcome } from './replay';

/** Rows of one request. */
export const BATCH_ROWS = 500;

async function answered<T>(request: () => Promise<{ data: T | null; error: unknown }>): Promise<{ data: T | null; failure: Failure | null }> {
  try {
    const answer = await request();
    return { data: answer.data, failure: answer.error ? describeFailure(answer.error) : null };
  } catch (error) {
    return { data: null, failure: describeFailure(error) };
  }
}

/** An answer about the rows sent (split them to find which), not about the backend (no answer, or a 5xx). */
const isRefusal = (failure: Failure) => !isNetworkAbort(failure) && !(failure.status !== undefined && failure.status >= 500);

const failedAll = (writes: RecordWrite[], failure: Failure): PushOutcome[] => writes.map(() => ({ kind: 'failed', failure }));

async function oneByOne(writes: RecordWrite[]): Promise<PushOutcome[]> {
  const outcomes: PushOutcome[] = [];
  for (const write of writes) outcomes.push(await pushWrite(write));
  return outcomes;
}

/**
 * Sends `writes` with `bulk` (all or none); when the backend refuses the whole, each half again, down to single
 * writes, which go the single path. A request that got no answer, or a server error, fails every write of it,
 * unsplit.
 */
async function allOrSplit(
  writes: RecordWrite[],
  bulk: (writes: RecordWrite[]) => Promise<{ failure: Failure | null }>,
  done: (write: RecordWrite) => PushOutcome,
): Promise<PushOutcome[]> {
  if (writes.length === 1) return [await pushWrite(writes[0])];
  const { failure } = await bulk(writes);
  if (!failure) return writes.map(done);
  if (!isRefusal(failure)) return failedAll(writes, failure);
  const half = Math.ceil(writes.length / 2);
  console.info('[SyncEngine] The backend refused ' + writes.length + ' writes of ' + writes[0].tableName + ' together (' + failure.message + ') — sending them in halves');
  return [...(await allOrSplit(writes.slice(0, half), bulk, done)), ...(await allOrSplit(writes.slice(half), bulk, done))];
}

function pushCreates(writes: RecordWrite[]): Promise<PushOutcome[]> {
  const table = writes[0].tableName;
  return allOrSplit(
    writes,
    (some) => answered(() => syncBackend().remote.insertMany(table, some.map(outgoingRecord))),
    (write) => ({ kind: 'synced', sent: outgoingRecord(write), stripped: [] }),
  );
}

function pushDeletes(writes: RecordWrite[]): Promise<PushOutcome[]> {
  const table = writes[0].tableName;
  const kept = new Set<string>();
  return allOrSplit(
    writes,
    async (some) => {
      const ids = some.map((write) => write.recordId);
      const { data, failure } = await answered(() => syncBackend().remote.removeMany(table, ids));
      if (failure) return { failure };
      const check = await keptByRowRules(table, ids, data);
      for (const id of check.kept) kept.add(id);
      return { failure: check.failure };
    },
    (write) =>
      kept.has(write.recordId) ? { kind: 'failed', failure: refusedDelete(table, write.recordId) } : { kind: 'synced', sent: null, stripped: [] },
  );
}

/** The version a write's edit was based on, as the condition of its update; none when it was based on none. */
function baseVersion(write: RecordWrite): RowVersion | undefined {
  return write.lastKnownServerUpdatedAt ? { updatedAt: write.lastKnownServerUpdatedAt } : undefined;
}

/**
 * One call applies each write only at the version its edit was based on; a row it did not write answers how
 * the backend has it now, which decides gone or conflict as the single path does. A write whose row is at
 * another version that is no conflict (one of the record's own versions, written before its answer was lost),
 * a row left unchanged at its version (not writable), or a refusal for a column the backend lacks goes the
 * single path, which reads the row again or strips the column.
 */
async function pushUpdates(writes: RecordWrite[]): Promise<PushOutcome[]> {
  if (writes.length === 1) return [await pushWrite(writes[0])];
  const table = writes[0].tableName;
  const applied = await answered(() =>
    syncBackend().remote.updateMany(
      table,
      writes.map((write) => ({ id: write.recordId, changes: outgoingRecord(write), onlyAtVersion: baseVersion(write) })),
    ),
  );
  if (applied.failure) return isNetworkAbort(applied.failure) ? failedAll(writes, applied.failure) : oneByOne(writes);
  const answers = new Map((applied.data ?? []).map((answer: RowUpdateOutcome) => [String(answer.id), answer]));
  const outcomes: PushOutcome[] = [];
  for (const write of writes) {
    const answer = answers.get(write.recordId);
    if (answer?.outcome === 'updated') outcomes.push({ kind: 'synced', sent: outgoingRecord(write), stripped: [] });
    else if (answer?.outcome === 'gone') outcomes.push({ kind: 'gone' });
    else if (answer?.outcome === 'unchanged' && answer.row && conflictsWith(write, answer.row)) outcomes.push({ kind: 'conflict', serverRow: answer.row });
    else if (answer?.outcome === 'refused' && !isUnknownColumn(describeFailure(answer))) outcomes.push({ kind: 'failed', failure: describeFailure(answer) });
    else outcomes.push(await pushWrite(write));
  }
  return outcomes;
}

/** Sends writes of one table and one operation together; answers each write's outcome, in their order. */
export async function pushBatch(writes: RecordWrite[]): Promise<PushOutcome[]> {
  const outcomes: PushOutcome[] = [];
  for (let start = 0; start < writes.length; start += BATCH_ROWS) {
    const chunk = writes.slice(start, start + BATCH_ROWS);
    const operation = chunk[0].operation;
    if (operation === 'create') outcomes.push(...(await pushCreates(chunk)));
    else if (operation === 'delete') outcomes.push(...(await pushDeletes(chunk)));
    else if (operation === 'update') outcomes.push(...(await pushUpdates(chunk)));
    else outcomes.push(...(await oneByOne(chunk)));
  }
  return outcomes;
}
