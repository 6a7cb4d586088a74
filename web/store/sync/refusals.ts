// Records this device could not send: what the backend refused (or what failed too often), one entry per record,
// with the records waiting behind it (those that refer to it and so cannot go before it), its reason in the
// user's words and the way out. The user fixes such a record by changing it (which sends it again) or discards
// it, together with what waits behind it.
import type { QueueOperation, SyncQueueEntry } from '../adapters/contract';
import type { Row } from '../remote';
import { SYNC_QUEUE } from '../schema';
import { localTableOf, syncHooks } from './engineContext';
import { forgetUnsentWrites } from './localRecords';
import { bookkeeping } from './locks';
import { replayOrder } from './processQueue';
import { recordKeyOf } from './recordWrites';
import { recordLabel, recordTitle, refusalWords, type RefusalKind } from './refusalTexts';
import { refreshSyncStatus, subscribeSyncStatus } from './syncStatus';

export interface WaitingRecord {
  table: string;
  id: string;
  /** As the user knows it ('tour "Spring run"'). */
  label: string;
}

export interface RefusedRecord {
  table: string;
  id: string;
  /** The first of its unsent writes: "create" when the backend never had the record. */
  operation: QueueOperation;
  /** As the user knows it, capitalised ('Artist "Night Owls"'). */
  title: string;
  kind: RefusalKind;
  /** Why it was not sent, in the user's words. */
  reason: string;
  /** What the user can do. */
  fix: string;
  /** The backend's own message. */
  message: string;
  /** Records that refer to it (directly or through one another) and wait for it, in the order they were made. */
  waiting: WaitingRecord[];
}

const store = () => syncHooks().store();

/** The string values of a queued record: the ids it may refer to. */
function references(entry: SyncQueueEntry): Set<string> {
  return new Set(Object.values(entry.data ?? {}).filter((value): value is string => typeof value === 'string'));
}

async function localCopy(table: string, id: string, entries: SyncQueueEntry[]): Promise<Row | null> {
  if (localTableOf(table)) {
    const row = await (await store()).get(table, id).catch(() => null);
    if (row) return row;
  }
  return [...entries].reverse().find((entry) => entry.data)?.data ?? null;
}

/** The unsent records that wait behind `refused` (they refer to it, or to a record that waits behind it). */
function waitingBehind(refused: string, queue: SyncQueueEntry[], refusedKeys: Set<string>): SyncQueueEntry[][] {
  const byRecord = new Map<string, SyncQueueEntry[]>();
  for (const entry of queue) byRecord.set(recordKeyOf(entry), [...(byRecord.get(recordKeyOf(entry)) ?? []), entry]);
  const found = new Map<string, SyncQueueEntry[]>();
  let ids = new Set([refused]);
  while (ids.size > 0) {
    const next = new Set<string>();
    for (const [key, entries] of byRecord) {
      if (found.has(key) || refusedKeys.has(key)) continue;
      if (!entries.some((entry) => [...references(entry)].some((value) => ids.has(value) && value !== entry.recordId))) continue;
      found.set(key, entries);
      next.add(entries[0].recordId);
    }
    ids = next;
  }
  return [...found.values()];
}

/** Every record with unsent writes the backend refused or that failed too often, with what waits behind it. */
export async function getRefusedRecords(): Promise<RefusedRecord[]> {
  const queue = (await (await store()).getAllSyncQueueItems()).sort(replayOrder);
  const failed = new Map<string, SyncQueueEntry[]>();
  for (const entry of queue) {
    if (entry.status === 'failed') failed.set(recordKeyOf(entry), [...(failed.get(recordKeyOf(entry)) ?? []), entry]);
  }
  const refusedKeys = new Set(failed.keys());
  const records: RefusedRecord[] = [];
  for (const entries of failed.values()) {
    const [first] = entries;
    const record = await localCopy(first.tableName, first.recordId, entries);
    const message = [...entries].reverse().find((entry) => entry.lastError)?.lastError ?? 'Unknown error';
    const words = refusalWords(first.tableName, record, message);
    const waiting: WaitingRecord[] = [];
    // Only a record the backend never had holds others back (the drain sends nothing before its parent's create).
    const behind = first.operation === 'create' ? waitingBehind(first.recordId, queue, refusedKeys) : [];
    for (const group of behind) {
      const [member] = group;
      waiting.push({ table: member.tableName, id: member.recordId, label: recordLabel(member.tableName, await localCopy(member.tableName, member.recordId, group)) });
    }
    records.push({
      table: first.tableName,
      id: first.recordId,
      operation: first.operation,
      title: recordTitle(first.tableName, record),
      ...words,
      message,
      waiting,
    });
  }
  return records;
}

/** The refusal of one record, or null when it has none. */
export async function getRefusalOf(table: string, id: string): Promise<RefusedRecord | null> {
  return (await getRefusedRecords()).find((record) => record.table === table && record.id === id) ?? null;
}

/** Whether the backend does not have the record yet: it was made on this device and its create is still queued. */
export async function awaitsFirstSend(table: string, id: string): Promise<boolean> {
  return (await (await store()).getAllSyncQueueItems()).some((entry) => entry.tableName === table && entry.recordId === id && entry.operation === 'create');
}

/**
 * Gives up a refused record's unsent writes and those of the records waiting behind it: a record the backend
 * never had goes from this device, the others go back to the server's version at the next pull. Answers how
 * many records were given up.
 */
export async function discardRefusedRecord(table: string, id: string): Promise<number> {
  const given = await bookkeeping.run(async () => {
    const adapter = await store();
    const queue = await adapter.getAllSyncQueueItems();
    const key = table + '/' + id;
    const own = queue.filter((entry) => recordKeyOf(entry) === key);
    if (own.length === 0) return [];
    const behind = own[0].operation === 'create' ? waitingBehind(id, queue, new Set([key])).flat() : [];
    const entries = [...own, ...behind];
    await forgetUnsentWrites(entries);
    await adapter.bulkDelete(SYNC_QUEUE, entries.flatMap((entry) => (entry.localId === undefined ? [] : [entry.localId])));
    return [...new Set(entries.map(recordKeyOf))];
  });
  for (const record of given) console.warn('[SyncEngine] Discarded the unsent writes of ' + record + ' (refused: ' + table + '/' + id + ')');
  await refreshSyncStatus();
  return given.length;
}

/** Calls `listener` whenever the counts of unsent writes change (a refusal, a fix, a discard); answers the unsubscribe. */
export function onUnsentCountsChange(listener: () => void): () => void {
  let last = '';
  return subscribeSyncStatus((status) => {
    const counts = status.failed + '/' + status.pending;
    if (counts === last) return;
    last = counts;
    listener();
  });
}
