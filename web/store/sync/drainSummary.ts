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

export function publishDrainSummary(summary: DrainSummary): void {
  if (typeof window !== 'undefined') window.__lastSyncDrain = summary;
}
