// Texts of the floating synchronisation badge: its label, the first-synchronisation progress, the details
// report and the answers of its maintenance buttons.
import type { SyncQueueEntry } from '../../store/adapters/contract';
import type { InitialSyncProgress } from '../../store/sync/engine';
import type { RefusedRecord } from '../../store/sync/refusals';
import { pluralS } from './plural';
import { refusalDetailLines } from './refusalNotice';

export function progressLine(progress: InitialSyncProgress): string {
  const percent = progress.total > 0 ? Math.round((progress.completed / progress.total) * 100) : 0;
  return 'Preparing offline data... ' + percent + '%';
}

/** The records saved so far ("12,000 records saved"), or null before the first page arrived. */
export function recordsLine(progress: InitialSyncProgress): string | null {
  const records = progress.records ?? 0;
  if (records <= 0) return null;
  return records.toLocaleString('en-US') + ' record' + pluralS(records) + ' saved';
}

export interface BadgeInputs {
  isOnline: boolean;
  syncing: boolean;
  pending: number;
  failed: number;
}

/** The badge's label, or null when it stays hidden (nothing failed). */
export function badgeLabel({ isOnline, syncing, pending, failed }: BadgeInputs): string | null {
  if (failed <= 0) return null;
  const changes = (n: number) => n + ' change' + pluralS(n);
  if (!isOnline) return 'Offline' + (pending > 0 ? ' — ' + changes(pending) + ' pending' : '');
  if (syncing && pending > 0) return 'Syncing ' + changes(pending) + '...';
  return failed + ' failed to sync — click for options';
}

export const BADGE_TOOLTIPS = {
  details: 'View details + copy diagnostic to clipboard',
  resolve: 'Resolve conflicts (Keep Mine / Keep Server per record)',
  retry: 'Retry failed items',
  clearOrphaned: 'Clear orphaned items (deleted references)',
  clearAll: 'Clear all pending',
} as const;

export interface DetailsInputs {
  entries: SyncQueueEntry[];
  copied: boolean;
  supportEmail: string;
  conflictRecords: number;
  /** The records that could not be sent, in the user's words (their entries are told through these). */
  refusals?: readonly RefusedRecord[];
}

/** The details report, line by line; with conflict records it ends in the question whether to settle them. */
export function detailsText({ entries, copied, supportEmail, conflictRecords, refusals = [] }: DetailsInputs): string {
  const of = (status: SyncQueueEntry['status']) => entries.filter((entry) => entry.status === status);
  const failed = of('failed');
  const told = (entry: SyncQueueEntry) => refusals.some((refusal) => refusal.table === entry.tableName && refusal.id === entry.recordId);
  const untold = failed.filter((entry) => !told(entry));
  const pending = of('pending');
  const waiting = pending.filter((entry) =>
    refusals.some((refusal) => refusal.waiting.some((record) => record.table === entry.tableName && record.id === entry.recordId)),
  ).length;
  const lines = [
    'Sync Queue Status:',
    '',
    '✓ Pending: ' + pending.length + (waiting > 0 ? ' (' + waiting + ' waiting for records that could not be sent)' : ''),
    '✗ Failed: ' + failed.length,
    '⚠ Conflicts: ' + of('conflicted').length,
    '',
    'Failed items:',
    ...refusals.flatMap(refusalDetailLines),
    ...untold.map((entry) => '• ' + entry.tableName + ' (' + entry.operation + '): ' + (entry.lastError || 'Unknown error')),
    ...(failed.length === 0 ? ['No failures'] : []),
    '',
    copied
      ? '📋 Full diagnostic COPIED to clipboard — paste it to ' + supportEmail + '.'
      : '(Could not copy diagnostic — full details are logged to browser console.)',
  ];
  if (conflictRecords > 0) {
    lines.push('', 'Resolve ' + conflictRecords + ' conflict' + pluralS(conflictRecords) + ' now?');
  }
  return lines.join('\n');
}

export function staleConflictsMessage(resetEntries: number): string {
  if (resetEntries > 0) {
    return (
      'Cleared ' + resetEntries + ' stuck queue entr' + (resetEntries === 1 ? 'y' : 'ies') + " — they'll re-sync automatically. Counter refreshed."
    );
  }
  return 'No conflicts left to resolve — the counter was out of date and has been refreshed.';
}

/**
 * Clearing all sync state removes every unsent edit from this device: the question says so, with how many,
 * and Cancel keeps them queued.
 */
export function clearAllSyncStateQuestion(unsent: number): string {
  const lead = 'If the counter keeps growing after this, tap OK to clear ALL sync state (queue + conflicts).';
  if (unsent === 0) return lead + ' Nothing unsent is waiting on this device.';
  return (
    lead +
    ' This removes ' + unsent + ' unsent edit' + pluralS(unsent) + ' from this device; ' + (unsent === 1 ? 'it is' : 'they are') +
    ' not on the server and cannot be recovered. Cancel keeps ' + (unsent === 1 ? 'it' : 'them') + ' queued.'
  );
}
export const SYNC_STATE_CLEARED = 'Sync state cleared. The counter will stay at 0 until the next edit.';
export const SYNC_STATE_CLEAR_FAILED = 'Could not clear sync state — see console. Restart the app if the counter keeps climbing.';
export const DISCARD_ALL_QUESTION = 'This will discard all pending changes. Are you sure?';

/**
 * Clearing stuck items removes edits that can never be sent, and the records created only on this device
 * with them: asked before, with how many. Cancel keeps them.
 */
export function clearStuckQuestion(count: number): string {
  return (
    'Clear ' + count + ' stuck item' + pluralS(count) + '? ' + (count === 1 ? 'It' : 'They') +
    ' can never be sent: the unsent edits are removed from this device, and records created only here are deleted with them.'
  );
}

export function orphansClearedMessage(count: number): string {
  return count > 0 ? 'Cleared ' + count + ' orphaned items (references to deleted records).' : 'No orphaned items found.';
}
