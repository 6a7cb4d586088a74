// What one drain did, kept on the window (`__lastSyncDrain`) for the diagnostic the support badge copies.

export interface DrainSummary {
  at: string;
  total: number;
  synced: number;
  conflictsReal: number;
  conflictsSpurious: number;
  networkAborts: number;
  permanentFailures: number;
  retries: number;
  /** Entries held back for this drain behind an unsent earlier write (their parent's or their own record's). */
  deferred: number;
  /** Records edited here whose edits were not applied: the record had been deleted on the server meanwhile. */
  deletedElsewhere: number;
}

declare global {
  interface Window {
    __lastSyncDrain?: DrainSummary;
  }
}

export function newDrainSummary(total: number): DrainSummary {
  return {
    at: new Date().toISOString(),
    total,
    synced: 0,
    conflictsReal: 0,
    conflictsSpurious: 0,
    networkAborts: 0,
    permanentFailures: 0,
    retries: 0,
    deferred: 0,
    deletedElsewhere: 0,
  };
}

export function drainSummaryLine(summary: DrainSummary): string {
  const parts = [
    [summary.conflictsReal, ' real conflicts'],
    [summary.conflictsSpurious, ' spurious swallowed'],
    [summary.networkAborts, ' network aborts (kept pending)'],
    [summary.retries, ' retries queued'],
    [summary.permanentFailures, ' refused by the server (kept on this device)'],
    [summary.deferred, ' deferred behind earlier writes'],
    [summary.deletedElsewhere, ' edited records deleted elsewhere (edits not applied)'],
  ] as const;
  return (
    '[SyncEngine] Drain summary: ' +
    summary.synced +
    '/' +
    summary.total +
    ' synced' +
    parts.filter(([count]) => count > 0).map(([count, label]) => ', ' + count + label).join('')
  );
}

/** What the user is told about edits made here of records deleted elsewhere, or null when there were none. */
export function deletedElsewhereNotice(summary: DrainSummary): string | null {
  const count = summary.deletedElsewhere;
  if (count <= 0) return null;
  return count === 1
    ? '1 record you edited offline was deleted on another device; your changes to it were not applied'
    : count + ' records you edited offline were deleted on another device; your changes to them were not applied';
}

export function publishDrainSummary(summary: DrainSummary): void {
  if (typeof window !== 'undefined') window.__lastSyncDrain = summary;
}
