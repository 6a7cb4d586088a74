import { AlertTriangle, FileText, GitMerge, RefreshCw, Trash2, Unlink } from 'lucide-react';
import { useState } from 'react';
import { errorText } from '../../store/adapters/contract';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { cn } from '../../foundation/ui/cn';
import {
  clearOrphanedItems,
  clearSyncQueue,
  countUnsentItems,
  getOrphanedItems,
  getSyncQueueItems,
  refreshSyncStatus,
  retryFailedItems,
} from '../../store/sync/engine';
import { countConflictRecords, loadConflicts, openConflictResolver, requeueConflictedEntries } from './conflictList';
import { getRefusedRecords } from '../../store/sync/refusals';
import { buildDiagnostic } from './diagnostic';
import { syncScreenPorts } from './screenPorts';
import {
  BADGE_TOOLTIPS,
  DISCARD_ALL_QUESTION,
  SYNC_STATE_CLEARED,
  SYNC_STATE_CLEAR_FAILED,
  badgeLabel,
  clearAllSyncStateQuestion,
  clearStuckQuestion,
  detailsText,
  orphansClearedMessage,
  progressLine,
  recordsLine,
  staleConflictsMessage,
} from './syncQueueTexts';
import { useInitialSyncProgress } from './useInitialSyncProgress';
import { useSyncStatus } from './useSyncStatus';

/**
 * The floating badge at the bottom left: the first synchronisation's progress, and otherwise only when
 * something failed to sync, with the tools to look into it and clear it.
 */
export function SyncQueue({ lightMode = false }: { lightMode?: boolean }) {
  const status = useSyncStatus();
  const progress = useInitialSyncProgress();
  const { confirm } = useConfirm();
  const [showOptions, setShowOptions] = useState(false);
  const ports = syncScreenPorts();

  if (progress.inProgress) {
    return (
      <div
        role="status"
        className={cn(
          'fixed bottom-4 left-4 z-40 flex max-w-xs flex-col gap-0.5 rounded-xl border px-4 py-2 text-xs shadow-lg',
          lightMode ? 'border-blue-200 bg-white text-blue-800' : 'border-blue-500/40 bg-slate-900 text-blue-200',
        )}
      >
        <span className="font-medium">{progressLine(progress)}</span>
        {progress.current && <span className="opacity-80">{progress.current}</span>}
        {recordsLine(progress) && <span className="opacity-80 tabular-nums">{recordsLine(progress)}</span>}
      </div>
    );
  }

  const label = badgeLabel(status);
  if (!label) return null;

  const showDetails = async () => {
    try {
      const [entries, conflicts, refusals] = await Promise.all([getSyncQueueItems(), loadConflicts(), getRefusedRecords()]);
      console.info(
        '[SyncQueue] Queue: ' +
          JSON.stringify(entries.map((e) => ({ table: e.tableName, operation: e.operation, recordId: e.recordId, status: e.status, retryCount: e.retryCount, lastError: e.lastError }))),
      );
      const diagnostic = buildDiagnostic({
        entries,
        conflicts,
        online: status.isOnline,
        userAgent: navigator.userAgent,
        lastDrain: window.__lastSyncDrain ?? null,
      });
      const copied = await ports.copyText(diagnostic);
      if (!copied) console.info('[SyncQueue] Diagnostic: ' + diagnostic.replace(/\n\s*/g, ' '));
      const text = detailsText({ entries, copied, supportEmail: ports.supportEmail(), conflictRecords: conflicts.length, refusals });
      if (conflicts.length > 0) {
        if (await confirm(text)) openConflictResolver();
      } else {
        ports.showMessage(text);
      }
    } catch (error) {
      console.error('[SyncQueue] Could not read the sync queue:', errorText(error));
    }
  };

  const resolveConflicts = async () => {
    const countedConflicts = status.conflicts;
    try {
      if ((await countConflictRecords()) > 0) {
        openConflictResolver();
        return;
      }
      const requeued = await requeueConflictedEntries();
      await refreshSyncStatus();
      const message = staleConflictsMessage(requeued);
      if (requeued === 0 && countedConflicts > 0) {
        if (!(await confirm(message + '\n\n' + clearAllSyncStateQuestion(await countUnsentItems())))) return;
        try {
          await clearSyncQueue();
          ports.showMessage(SYNC_STATE_CLEARED);
        } catch (error) {
          console.error('[SyncQueue] Could not clear sync state:', errorText(error));
          ports.showMessage(SYNC_STATE_CLEAR_FAILED);
        }
        return;
      }
      ports.showMessage(message);
    } catch (error) {
      console.error('[SyncQueue] Could not resolve conflicts:', errorText(error));
    }
  };

  const retry = async () => {
    try {
      await retryFailedItems();
    } catch (error) {
      console.error('[SyncQueue] Retry failed:', errorText(error));
    }
  };

  const clearOrphaned = async () => {
    try {
      const stuck = (await getOrphanedItems()).length;
      if (stuck > 0 && !(await confirm(clearStuckQuestion(stuck)))) return;
      ports.showMessage(orphansClearedMessage(await clearOrphanedItems()));
    } catch (error) {
      console.error('[SyncQueue] Could not clear orphaned items:', errorText(error));
    }
  };

  const clearAll = async () => {
    if (!(await confirm(DISCARD_ALL_QUESTION))) return;
    try {
      await clearSyncQueue();
    } catch (error) {
      console.error('[SyncQueue] Could not clear the queue:', errorText(error));
    }
  };

  const optionClass = cn(
    'inline-flex h-8 w-8 items-center justify-center rounded-lg border cursor-pointer',
    lightMode ? 'border-red-200 bg-white text-red-700 hover:bg-red-50' : 'border-red-500/40 bg-slate-900 text-red-300 hover:bg-red-500/10',
  );

  return (
    <div className="fixed bottom-4 left-4 z-40 flex flex-col items-start gap-2">
      {showOptions && (
        <div className="flex gap-2" role="toolbar" aria-label="Sync options">
          <button type="button" className={optionClass} title={BADGE_TOOLTIPS.details} aria-label={BADGE_TOOLTIPS.details} onClick={() => void showDetails()}>
            <FileText className="h-4 w-4" aria-hidden="true" />
          </button>
          {status.conflicts > 0 && (
            <button type="button" className={optionClass} title={BADGE_TOOLTIPS.resolve} aria-label={BADGE_TOOLTIPS.resolve} onClick={() => void resolveConflicts()}>
              <GitMerge className="h-4 w-4" aria-hidden="true" />
            </button>
          )}
          <button type="button" className={optionClass} title={BADGE_TOOLTIPS.retry} aria-label={BADGE_TOOLTIPS.retry} onClick={() => void retry()}>
            <RefreshCw className="h-4 w-4" aria-hidden="true" />
          </button>
          <button type="button" className={optionClass} title={BADGE_TOOLTIPS.clearOrphaned} aria-label={BADGE_TOOLTIPS.clearOrphaned} onClick={() => void clearOrphaned()}>
            <Unlink className="h-4 w-4" aria-hidden="true" />
          </button>
          <button type="button" className={optionClass} title={BADGE_TOOLTIPS.clearAll} aria-label={BADGE_TOOLTIPS.clearAll} onClick={() => void clearAll()}>
            <Trash2 className="h-4 w-4" aria-hidden="true" />
          </button>
        </div>
      )}
      <button
        type="button"
        onClick={() => setShowOptions((shown) => !shown)}
        aria-expanded={showOptions}
        className="inline-flex items-center gap-2 rounded-full bg-red-600 px-4 py-2 text-xs font-medium text-white shadow-lg hover:bg-red-700 cursor-pointer"
      >
        <AlertTriangle className="h-4 w-4" aria-hidden="true" />
        {label}
      </button>
    </div>
  );
}
