// The diagnostic the badge copies for support: the queue, the conflict records and the last drain, as JSON.
import type { SyncQueueEntry } from '../../store/adapters/contract';
import type { ConflictRecord, DrainSummary } from '../../store/sync/engine';

export interface DiagnosticInputs {
  entries: SyncQueueEntry[];
  conflicts: ConflictRecord[];
  online: boolean;
  userAgent: string;
  lastDrain: DrainSummary | null;
  capturedAt?: string;
}

export function buildDiagnostic({ entries, conflicts, online, userAgent, lastDrain, capturedAt }: DiagnosticInputs): string {
  const count = (status: SyncQueueEntry['status']) => entries.filter((entry) => entry.status === status).length;
  const diagnostic = {
    capturedAt: capturedAt ?? new Date().toISOString(),
    userAgent,
    online,
    counts: {
      queuePending: count('pending'),
      queueFailed: count('failed'),
      queueConflicted: count('conflicted'),
      resolverConflicts: conflicts.length,
    },
    lastDrain,
    queue: entries.map((entry) => ({
      table: entry.tableName,
      operation: entry.operation,
      recordId: entry.recordId,
      status: entry.status,
      retryCount: entry.retryCount,
      lastError: entry.lastError,
      timestamp: entry.timestamp,
    })),
    conflicts: conflicts.map((conflict) => ({
      id: conflict.id,
      table: conflict.tableName,
      recordId: conflict.recordId,
      detectedAt: conflict.detectedAt,
      localVersion: conflict.localVersion,
      serverVersion: conflict.serverVersion,
    })),
  };
  return JSON.stringify(diagnostic, null, 2);
}
