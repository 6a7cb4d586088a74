import { AlertTriangle, ChevronDown, ChevronRight } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from '../../store/adapters/contract';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogTitle } from '../../foundation/ui/dialog';
import { toast } from '../../foundation/ui/toaster';
import type { Row } from '../../store/remote';
import { resolveConflict, subscribeSyncStatus, type ConflictChoice, type ConflictRecord } from '../../store/sync/engine';
import { displayValue, fieldDifferences } from './conflictFields';
import { loadConflicts, OPEN_CONFLICT_RESOLVER_EVENT, removeSpuriousConflicts } from './conflictList';
import { pluralS } from './plural';

export const CLOSE_WHEN_EMPTY_MS = 1200;

/**
 * Follows the conflict records (the engine's status changes whenever one is added or removed), settles the
 * spurious ones by itself, and lets the user keep their version or the server's for each of the rest.
 */
export function ConflictResolver() {
  const [conflicts, setConflicts] = useState<ConflictRecord[]>([]);
  const [open, setOpen] = useState(false);
  const loading = useRef<Promise<void> | null>(null);
  const again = useRef(false);
  const mounted = useRef(true);

  const reload = useCallback(async () => {
    // One read at a time; a change during a read asks for one more read afterwards.
    if (loading.current) {
      again.current = true;
      return loading.current;
    }
    loading.current = (async () => {
      do {
        again.current = false;
        try {
          const remaining = await removeSpuriousConflicts(await loadConflicts());
          if (mounted.current) setConflicts(remaining);
        } catch (error) {
          console.error('[ConflictResolver] Could not read the conflicts:', errorText(error));
        }
      } while (again.current);
    })();
    try {
      await loading.current;
    } finally {
      loading.current = null;
    }
  }, []);

  useEffect(() => {
    mounted.current = true;
    let lastCount: number | null = null;
    const unsubscribe = subscribeSyncStatus((status) => {
      if (status.conflicts === lastCount) return;
      lastCount = status.conflicts;
      void reload();
    });
    const onOpen = () => {
      setOpen(true);
      void reload();
    };
    window.addEventListener(OPEN_CONFLICT_RESOLVER_EVENT, onOpen);
    return () => {
      mounted.current = false;
      unsubscribe();
      window.removeEventListener(OPEN_CONFLICT_RESOLVER_EVENT, onOpen);
    };
  }, [reload]);

  const empty = conflicts.length === 0;
  useEffect(() => {
    if (!open || !empty) return;
    const timer = setTimeout(() => setOpen(false), CLOSE_WHEN_EMPTY_MS);
    return () => clearTimeout(timer);
  }, [open, empty]);

  return (
    <>
      {!empty && (
        <button
          type="button"
          onClick={() => setOpen(true)}
          className="fixed bottom-4 right-4 z-40 inline-flex items-center gap-2 rounded-full bg-amber-500 px-4 py-2 text-xs font-semibold text-black shadow-lg hover:bg-amber-400 cursor-pointer"
        >
          <AlertTriangle className="h-4 w-4" aria-hidden="true" />
          {conflicts.length + ' conflict' + pluralS(conflicts.length)}
        </button>
      )}
      <Dialog open={open} onOpenChange={setOpen}>
        <DialogContent className="max-h-[85vh] max-w-2xl overflow-y-auto">
          <DialogTitle className="text-lg font-semibold">{'Sync Conflicts (' + conflicts.length + ')'}</DialogTitle>
          {empty ? (
            <>
              <DialogDescription className="text-sm text-muted-foreground">
                No conflicts to resolve — the sync counter was out of date. Everything is up to date now.
              </DialogDescription>
              <div className="flex justify-end">
                <Button variant="secondary" onClick={() => setOpen(false)}>
                  Close
                </Button>
              </div>
            </>
          ) : (
            <>
              <DialogDescription className="text-sm text-muted-foreground">
                These records were changed both locally and on the server. Choose which version to keep.
              </DialogDescription>
              <div className="flex flex-col gap-3">
                {conflicts.map((conflict) => (
                  <ConflictCard key={conflict.id ?? conflict.tableName + conflict.recordId} conflict={conflict} onSettled={reload} />
                ))}
              </div>
            </>
          )}
        </DialogContent>
      </Dialog>
    </>
  );
}

function ConflictCard({ conflict, onSettled }: { conflict: ConflictRecord; onSettled: () => Promise<void> }) {
  const [expanded, setExpanded] = useState(false);
  const [resolving, setResolving] = useState(false);

  const settle = async (choice: ConflictChoice) => {
    if (conflict.id === undefined) return;
    setResolving(true);
    try {
      await resolveConflict(conflict.id, choice);
      await onSettled();
    } catch (error) {
      console.error('Failed to resolve conflict:', errorText(error));
      // The user must learn that their choice did not take; the conflict stays for another try.
      toast.error(errorText(error));
      setResolving(false);
    }
  };

  const Chevron = expanded ? ChevronDown : ChevronRight;
  return (
    <div className="rounded-xl border border-border bg-surface-raised">
      <button
        type="button"
        aria-expanded={expanded}
        onClick={() => setExpanded((shown) => !shown)}
        className="flex w-full items-center gap-2 px-4 py-3 text-left text-sm cursor-pointer"
      >
        <Chevron className="h-4 w-4" aria-hidden="true" />
        <span className="font-medium">{conflict.tableName}</span>
        <span className="font-mono text-xs text-muted-foreground">{String(conflict.recordId).slice(0, 8) + '...'}</span>
      </button>
      {expanded && (
        <div className="flex flex-col gap-3 border-t border-border px-4 py-3">
          <DifferenceTable local={conflict.localVersion} server={conflict.serverVersion} />
          <div className="flex justify-end gap-2">
            <Button size="sm" variant="outline" disabled={resolving} onClick={() => void settle('local')}>
              Keep Mine
            </Button>
            <Button size="sm" variant="primary" disabled={resolving} onClick={() => void settle('server')}>
              Keep Server
            </Button>
          </div>
        </div>
      )}
    </div>
  );
}

function ValueCell({ value, className }: { value: unknown; className: string }) {
  const text = displayValue(value);
  return <td className={className + ' break-all px-2 py-1 align-top'}>{text === null ? <em>empty</em> : text}</td>;
}

function DifferenceTable({ local, server }: { local: Row | null; server: Row | null }) {
  const rows = fieldDifferences(local, server);
  return (
    <table className="w-full table-fixed text-xs">
      <thead>
        <tr className="text-left text-muted-foreground">
          <th className="w-1/4 px-2 py-1 font-medium" />
          <th className="px-2 py-1 font-medium">Your Version</th>
          <th className="px-2 py-1 font-medium">Server Version</th>
        </tr>
      </thead>
      <tbody>
        {rows.map((row) => (
          <tr key={row.field} className="border-t border-border">
            <td className="px-2 py-1 align-top font-mono">{row.field}</td>
            <ValueCell value={row.local} className="text-red-500" />
            <ValueCell value={row.server} className="text-green-500" />
          </tr>
        ))}
      </tbody>
    </table>
  );
}
