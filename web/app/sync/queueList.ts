// The queue as the pill's popover lists it: grouped by what the user can do about each entry, and each entry
// reduced to the few lines that tell what it is and why it is stuck.
import type { SyncQueueEntry } from '../../store/adapters/contract';
import type { RefusedRecord } from '../../store/sync/refusals';
import { capitalised, lowerFirst } from '../../store/sync/refusalTexts';
import { relativeTime } from './relativeTime';

const STATUS_ORDER: Record<string, number> = { pending: 0, failed: 1, conflicted: 2 };
const ERROR_PREVIEW_LENGTH = 180;
const ID_PREVIEW_LENGTH = 8;

function byTimestamp(a: SyncQueueEntry, b: SyncQueueEntry): number {
  return a.timestamp < b.timestamp ? -1 : a.timestamp > b.timestamp ? 1 : 0;
}

/** Pending first, then failed, then conflicted, then anything else; oldest first within a group. */
export function orderForDisplay(entries: SyncQueueEntry[]): SyncQueueEntry[] {
  const rank = (entry: SyncQueueEntry) => STATUS_ORDER[entry.status] ?? 3;
  return [...entries].sort(byTimestamp).sort((a, b) => rank(a) - rank(b));
}

export interface QueueCounts {
  pending: number;
  failed: number;
  conflicted: number;
}

export function queueSummaryLine({ pending, failed, conflicted }: QueueCounts): string {
  if (pending + failed + conflicted === 0) return 'Nothing waiting to send.';
  return pending + ' pending · ' + failed + ' failed · ' + conflicted + ' conflicted';
}

export interface EntryLines {
  operation: string;
  table: string;
  status: string;
  identity: string;
  error: string | null;
}

export function entryLines(entry: SyncQueueEntry, now: number = Date.now()): EntryLines {
  const error = entry.lastError;
  return {
    operation: entry.operation.toUpperCase(),
    table: entry.tableName,
    status: entry.status + (entry.retryCount > 0 ? ' · ' + entry.retryCount + ' retries' : ''),
    identity: 'id ' + String(entry.recordId).slice(0, ID_PREVIEW_LENGTH) + '… · ' + relativeTime(entry.timestamp, now),
    error: error ? (error.length > ERROR_PREVIEW_LENGTH ? error.slice(0, ERROR_PREVIEW_LENGTH) + '…' : error) : null,
  };
}

export function countByStatus(entries: SyncQueueEntry[], status: SyncQueueEntry['status']): number {
  return entries.filter((entry) => entry.status === status).length;
}

/**
 * What a queued entry is to the user when its record was refused or waits for one that was: 'Artist "Night
 * Owls": An artist named "Night Owls" already exists', 'Tour "Spring run": waits for artist "Night Owls"'.
 */
export function refusalNoteOf(entry: SyncQueueEntry, refusals: readonly RefusedRecord[]): string | null {
  const own = refusals.find((refusal) => refusal.table === entry.tableName && refusal.id === entry.recordId);
  if (own) return own.title + ': ' + own.reason;
  for (const refusal of refusals) {
    const waiting = refusal.waiting.find((record) => record.table === entry.tableName && record.id === entry.recordId);
    if (waiting) return capitalised(waiting.label) + ': waits for ' + lowerFirst(refusal.title);
  }
  return null;
}
