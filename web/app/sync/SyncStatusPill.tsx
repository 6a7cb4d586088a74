import * as Popover from '@radix-ui/react-popover';
import { AlertTriangle, CloudOff, Clock, RefreshCw } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText, type SyncQueueEntry } from '../../store/adapters/contract';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { Button } from '../../foundation/ui/button';
import { cn } from '../../foundation/ui/cn';
import { Spinner } from '../../foundation/ui/spinner';
import { toast } from '../../foundation/ui/toaster';
import {
  clearOrphanedItems,
  getOrphanedItems,
  clearSyncQueue,
  getSyncQueueItems,
  getSyncStatus,
  processQueue,
  retryFailedItems,
  subscribeSyncStatus,
  type SyncStatus,
} from '../../store/sync/engine';
import { pillColours, pillState, type PillKind } from './pillState';
import { plur } from './plural';
import { clearStuckQuestion } from './syncQueueTexts';
import { countByStatus, entryLines, orderForDisplay, queueSummaryLine, refusalNoteOf } from './queueList';
import { useBackendReachable } from './useBackendReachable';
import { discardRefusedRecord, type RefusedRecord } from '../../store/sync/refusals';
import { RefusedRecordNotice } from './RefusedRecordNotice';
import { discardQuestion } from './refusalNotice';
import { useRefusedRecords } from './useRefusedRecords';

export const RELOAD_AFTER_ACTION_MS = 500;

const ICONS: Record<PillKind, typeof Clock> = { failed: AlertTriangle, offline: CloudOff, syncing: RefreshCw, queued: Clock };

export interface SyncStatusPillProps {
  lightMode?: boolean;
  /** Icon only, for narrow headers. */
  compact?: boolean;
}

/** The header's synchronisation pill: hidden while all is sent, otherwise a state and a popover of the queue. */
export function SyncStatusPill({ lightMode = false, compact = false }: SyncStatusPillProps) {
  const [status, setStatus] = useState<SyncStatus>(getSyncStatus);
  const reachable = useBackendReachable();
  const [open, setOpen] = useState(false);

  useEffect(() => subscribeSyncStatus(setStatus), []);

  const state = pillState({ failed: status.failed, pending: status.pending, syncing: status.syncing, reachable });
  if (!state) return null;
  const Icon = ICONS[state.kind];

  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Popover.Trigger asChild>
        <button
          type="button"
          title="Click to see what's queued"
          data-state-kind={state.kind}
          aria-label={state.label}
          className={cn(
            'inline-flex h-8 items-center gap-1.5 rounded-full border px-3 text-xs font-medium cursor-pointer',
            pillColours(state.kind, lightMode),
          )}
        >
          <Icon className={cn('h-3.5 w-3.5', state.kind === 'syncing' && 'animate-spin')} aria-hidden="true" />
          {!compact && <span>{state.label}</span>}
        </button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          align="end"
          sideOffset={8}
          // The confirmation (an in-page dialog, or the desktop's native panel) takes the focus; the list
          // must still be there when it answers.
          onFocusOutside={(event) => event.preventDefault()}
          className="z-50 w-96 max-w-[calc(100vw-1rem)] rounded-xl border border-border bg-surface p-4 text-foreground shadow-2xl"
        >
          {open && <QueuePanel status={status} />}
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}

type Busy = 'clear-stuck' | 'clear-all' | 'discard' | null;

function QueuePanel({ status }: { status: SyncStatus }) {
  const { confirm } = useConfirm();
  const [entries, setEntries] = useState<SyncQueueEntry[] | null>(null);
  const [busy, setBusy] = useState<Busy>(null);
  const { refusals, reload: reloadRefusals } = useRefusedRecords();
  const mounted = useRef(true);
  const reloadTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const load = useCallback(async () => {
    try {
      const items = await getSyncQueueItems();
      await reloadRefusals();
      if (mounted.current) setEntries(items);
    } catch (error) {
      console.error('[SyncQueue] Could not read the sync queue:', errorText(error));
      if (mounted.current) setEntries([]);
    }
  }, [reloadRefusals]);

  useEffect(() => {
    mounted.current = true;
    void load();
    return () => {
      mounted.current = false;
      if (reloadTimer.current) clearTimeout(reloadTimer.current);
    };
  }, [load]);

  const reloadSoon = () => {
    if (reloadTimer.current) clearTimeout(reloadTimer.current);
    reloadTimer.current = setTimeout(() => void load(), RELOAD_AFTER_ACTION_MS);
  };

  const retryAll = async () => {
    try {
      await retryFailedItems();
      void processQueue();
      toast('Retrying queued items');
    } catch (error) {
      toast.error('Retry failed', { description: errorText(error) });
    }
    reloadSoon();
  };

  const syncNow = () => {
    void processQueue();
    toast('Forcing sync');
    reloadSoon();
  };

  const clearStuck = async () => {
    setBusy('clear-stuck');
    try {
      const stuck = (await getOrphanedItems()).length;
      if (stuck > 0 && !(await confirm(clearStuckQuestion(stuck)))) return;
      const removed = await clearOrphanedItems();
      toast(removed > 0 ? 'Cleared ' + plur(removed, 'stuck item') : 'Nothing to clear');
    } catch (error) {
      toast.error('Clear failed', { description: errorText(error) });
    } finally {
      if (mounted.current) setBusy(null);
    }
    await load();
  };

  const clearAll = async () => {
    setBusy('clear-all');
    try {
      if (!(await confirm('Clear ALL queued items? Unsent edits will be lost permanently.'))) return;
      await clearSyncQueue();
      toast('Queue cleared');
    } catch (error) {
      toast.error('Clear failed', { description: errorText(error) });
    } finally {
      if (mounted.current) setBusy(null);
    }
    await load();
  };

  const discard = async (refusal: RefusedRecord) => {
    setBusy('discard');
    try {
      if (!(await confirm(discardQuestion(refusal)))) return;
      const given = await discardRefusedRecord(refusal.table, refusal.id);
      toast('Discarded ' + plur(given, 'record'));
    } catch (error) {
      toast.error('Discard failed', { description: errorText(error) });
    } finally {
      if (mounted.current) setBusy(null);
    }
    await load();
  };

  const ordered = entries ? orderForDisplay(entries) : [];
  const conflicted = entries ? countByStatus(entries, 'conflicted') : 0;

  return (
    <div className="flex flex-col gap-3 text-sm">
      <div className="flex items-center justify-between gap-2">
        <h3 className="font-semibold">Sync queue</h3>
        <div className="flex gap-2">
          {status.failed > 0 && (
            <Button size="sm" variant="secondary" onClick={() => void retryAll()}>
              Retry all
            </Button>
          )}
          {status.pending > 0 && status.failed === 0 && (
            <Button size="sm" variant="secondary" onClick={syncNow}>
              Sync now
            </Button>
          )}
        </div>
      </div>
      <p className="text-xs text-muted-foreground">
        {queueSummaryLine({ pending: status.pending, failed: status.failed, conflicted })}
      </p>
      {entries === null ? (
        <div className="flex justify-center py-4">
          <Spinner label="Loading queue" />
        </div>
      ) : ordered.length === 0 ? (
        <p className="text-xs text-muted-foreground">
          Queue is empty. If the counter above still shows items, it may be stale — close and reopen the app.
        </p>
      ) : (
        <>
          {refusals.length > 0 && (
            <ul className="flex max-h-72 flex-col gap-2 overflow-y-auto" aria-label="Records not sent">
              {refusals.map((refusal) => (
                <li key={refusal.table + '/' + refusal.id}>
                  <RefusedRecordNotice refusal={refusal} className="text-xs">
                    <Button size="sm" variant="outline" disabled={busy !== null} onClick={() => void discard(refusal)}>
                      Discard
                    </Button>
                  </RefusedRecordNotice>
                </li>
              ))}
            </ul>
          )}
          <ul className="flex max-h-72 flex-col gap-2 overflow-y-auto" aria-label="Queued items">
            {ordered.map((entry, index) => (
              <QueueEntryRow key={entry.localId ?? index} entry={entry} note={refusalNoteOf(entry, refusals)} />
            ))}
          </ul>
          <div className="flex justify-end gap-2 border-t border-border pt-3">
            <Button size="sm" variant="outline" disabled={busy !== null} onClick={() => void clearStuck()}>
              Clear stuck
            </Button>
            <Button size="sm" variant="destructive" disabled={busy !== null} onClick={() => void clearAll()}>
              Clear all
            </Button>
          </div>
        </>
      )}
    </div>
  );
}

function QueueEntryRow({ entry, note }: { entry: SyncQueueEntry; note: string | null }) {
  const lines = entryLines(entry);
  return (
    <li className="rounded-lg border border-border bg-surface-raised p-2 text-xs">
      <div className="flex items-center gap-2">
        <span className="font-mono font-semibold">{lines.operation}</span>
        <span>{lines.table}</span>
        <span className="ml-auto text-muted-foreground">{lines.status}</span>
      </div>
      <div className="text-muted-foreground">{lines.identity}</div>
      {note && <div className="mt-1 break-words font-medium">{note}</div>}
      {lines.error && <div className="mt-1 break-words text-red-500">{lines.error}</div>}
    </li>
  );
}
