// The "Version history" dialog: a tour's saved and automatic versions, grouped by day, previewed, saved by
// hand with a note, restored (after a backup) and deleted.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { History, RotateCcw, Save, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { toast } from '../../app/toast/toastStore';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Input } from '../../foundation/ui/input';
import { formatCurrency, sumDecimals, toDecimal } from '../money';
import type { SnapshotRecord } from '../model/records';
import { createSnapshot, deleteAllSnapshots, deleteSnapshot, readSnapshots, restoreSnapshot } from './snapshotActions';
import { dayBucket, relativeTime, versionTitle } from './versionRules';

interface Props {
  open: boolean;
  onOpenChange(open: boolean): void;
  tourId: string;
  tourName?: string | null;
}

const LIST_KEYS_AFTER_RESTORE = ['salaries', 'accommodations', 'busExpenses', 'budgetLineItems', 'incomes', 'manualActuals', 'actualAdjustments', 'expenses', 'budgetAllocations', 'scenarios', 'tour'];
const message = (error: unknown) => (error instanceof Error ? error.message : String(error));
const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;

type Content = Record<string, { amount?: number; total_cost?: number }[] | undefined> & { scenario?: { currency?: string } };

export function BudgetVersionHistory({ open, onOpenChange, tourId, tourName }: Props) {
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const [showAutosaves, setShowAutosaves] = useState(true);
  const [selected, setSelected] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [saveOpen, setSaveOpen] = useState(false);
  const [note, setNote] = useState('');
  const [restoring, setRestoring] = useState(false);
  const snapshots = useQuery({ queryKey: ['budgetSnapshots', tourId], queryFn: () => readSnapshots(tourId), enabled: open, staleTime: 5000 });
  const now = Date.now();
  const all = snapshots.data ?? [];
  const listed = showAutosaves ? all : all.filter((s) => !s.is_auto);
  const chosen = all.find((s) => s.id === selected) ?? null;
  const name = tourName ? `“${tourName}”` : 'this tour';
  const reloadList = () => queryClient.invalidateQueries({ queryKey: ['budgetSnapshots', tourId] });

  const save = async () => {
    setSaving(true);
    try {
      await createSnapshot(tourId, note, false);
      toast({ title: 'Version saved', description: 'You can restore this checkpoint any time.' });
      setSaveOpen(false);
      setNote('');
      await reloadList();
    } catch (error) {
      toast({ title: 'Save failed', description: message(error), variant: 'destructive' });
    } finally {
      setSaving(false);
    }
  };

  const restore = async (snapshot: SnapshotRecord) => {
    const ok = await confirm({
      title: 'Restore this version?',
      message: `This will replace the entire budget for ${tourName ? `"${tourName}"` : 'this tour'} with the version saved ${relativeTime(snapshot.created_at, Date.now()).toLowerCase()}. A pre-restore backup will be created so you can undo.`,
      confirmText: 'Restore',
      destructive: true,
    });
    if (!ok) return;
    setRestoring(true);
    try {
      await restoreSnapshot(tourId, snapshot.id);
      await reloadList();
      await Promise.all(LIST_KEYS_AFTER_RESTORE.map((key) => queryClient.invalidateQueries({ queryKey: [key, tourId] })));
      toast({ title: 'Restored', description: 'A pre-restore backup was created automatically.' });
      onOpenChange(false);
    } catch (error) {
      toast({ title: 'Restore failed', description: message(error), variant: 'destructive' });
    } finally {
      setRestoring(false);
    }
  };

  const remove = async (snapshot: SnapshotRecord) => {
    const ok = await confirm({ title: 'Delete this version?', message: 'This snapshot will be permanently removed. You cannot undo this.', confirmText: 'Delete', destructive: true });
    if (!ok) return;
    try {
      await deleteSnapshot(snapshot.id);
      if (selected === snapshot.id) setSelected(null);
      await reloadList();
    } catch (error) {
      toast({ title: 'Delete failed', description: message(error), variant: 'destructive' });
    }
  };

  const removeAll = async () => {
    const n = all.length;
    const ok = await confirm({
      title: `Delete all ${plural(n, 'version')}?`,
      message: 'Every saved and autosaved version for this tour will be permanently removed. You cannot undo this.',
      confirmText: 'Delete all',
      destructive: true,
    });
    if (!ok) return;
    try {
      await deleteAllSnapshots(tourId);
      setSelected(null);
      toast({ title: 'All versions deleted' });
      await reloadList();
    } catch (error) {
      toast({ title: 'Delete failed', description: message(error), variant: 'destructive' });
    }
  };

  let lastBucket = '';
  return (
    <>
      <Dialog open={open} onOpenChange={onOpenChange}>
        <DialogContent className="max-w-4xl">
          <DialogHeader>
            <DialogTitle>
              <History className="mr-2 inline h-5 w-5" />
              Version history
            </DialogTitle>
          </DialogHeader>
          <p className="text-sm text-muted-foreground">
            Version history for {name}’s budget. Restore any version — a backup of the current state is saved automatically.
          </p>
          <div className="flex flex-wrap items-center gap-3 text-sm">
            <Button type="button" size="sm" onClick={() => setSaveOpen(true)}>
              <Save className="h-4 w-4" /> Save current as version
            </Button>
            <span className="text-muted-foreground">{plural(all.length, 'version')}</span>
            <label className="flex items-center gap-1">
              <input type="checkbox" checked={showAutosaves} onChange={(e) => setShowAutosaves(e.target.checked)} /> Show autosaves
            </label>
            {all.length > 0 ? (
              <Button type="button" size="sm" variant="outline" title="Delete every snapshot for this tour" onClick={() => void removeAll()}>
                Delete all
              </Button>
            ) : null}
          </div>
          <div className="grid gap-4 md:grid-cols-2">
            <div className="max-h-96 space-y-1 overflow-y-auto" data-testid="version-list">
              {all.length === 0 ? (
                <p className="text-sm text-muted-foreground">
                  No versions yet. Editing the budget will create autosaves automatically, or click “Save current as version” for a named checkpoint.
                </p>
              ) : listed.length === 0 ? (
                <p className="text-sm text-muted-foreground">
                  No named versions yet. Toggle “Show autosaves” to see auto checkpoints, or click “Save current as version” to add a milestone.
                </p>
              ) : (
                listed.map((snapshot) => {
                  const bucket = dayBucket(snapshot.created_at, now);
                  const heading = bucket !== lastBucket ? bucket : null;
                  lastBucket = bucket;
                  return (
                    <div key={snapshot.id}>
                      {heading ? <div className="pt-2 text-xs font-semibold uppercase text-muted-foreground">{heading}</div> : null}
                      <div
                        className={'flex items-center justify-between rounded-md border px-2 py-1 text-sm ' + (selected === snapshot.id ? 'border-primary bg-surface-raised' : 'border-border')}
                      >
                        <button type="button" className="min-w-0 flex-1 text-left" onClick={() => setSelected(snapshot.id)}>
                          <div className="truncate font-medium">
                            {versionTitle(snapshot)} {!snapshot.is_auto ? <span className="ml-1 rounded bg-primary/15 px-1 text-xs text-primary">Named</span> : null}
                          </div>
                          <div className="text-xs text-muted-foreground">
                            {relativeTime(snapshot.created_at, now)}
                            {snapshot.created_by_email ? ` · ${snapshot.created_by_email}` : ''}
                          </div>
                        </button>
                        <Button type="button" size="icon" variant="ghost" title="Delete this version" onClick={() => void remove(snapshot)}>
                          <Trash2 className="h-4 w-4" />
                        </Button>
                      </div>
                    </div>
                  );
                })
              )}
            </div>
            <div className="rounded-md border border-border p-3 text-sm">
              {chosen ? <Preview snapshot={chosen} now={now} restoring={restoring} onRestore={() => void restore(chosen)} onDelete={() => void remove(chosen)} /> : <p className="text-muted-foreground">Select a version on the left to preview</p>}
            </div>
          </div>
        </DialogContent>
      </Dialog>
      <Dialog open={saveOpen} onOpenChange={setSaveOpen}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>Save current as version</DialogTitle>
          </DialogHeader>
          <p className="text-sm text-muted-foreground">Add a note so future you can find this version.</p>
          <Input aria-label="Version note" placeholder="e.g. Final numbers pre-agent review" value={note} onChange={(e) => setNote(e.target.value)} />
          <DialogFooter>
            <Button type="button" disabled={saving} onClick={() => void save()}>
              <Save className="h-4 w-4" /> {saving ? 'Saving…' : 'Save version'}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </>
  );
}

function Preview({ snapshot, now, restoring, onRestore, onDelete }: { snapshot: SnapshotRecord; now: number; restoring: boolean; onRestore(): void; onDelete(): void }) {
  const content = (snapshot.snapshot ?? {}) as Content;
  const currency = content.scenario?.currency || 'GBP';
  const income = sumDecimals((content.income ?? []).map((r) => toDecimal(r.amount)));
  const expenses = sumDecimals(
    ['budget_items', 'salary_line_items', 'accommodation_line_items', 'bus_expense_items'].flatMap((t) => (content[t] ?? []).map((r) => toDecimal(r.total_cost))),
  );
  const money = (value: ReturnType<typeof toDecimal>) => formatCurrency(value, currency, { decimals: 0 });
  const count = (table: string) => (content[table] ?? []).length;
  return (
    <div className="space-y-2">
      <div className="text-xs text-muted-foreground">
        {relativeTime(snapshot.created_at, now)} · {new Date(snapshot.created_at).toLocaleString()}
      </div>
      <div className="font-medium">{versionTitle(snapshot)}</div>
      <div className="font-medium">Totals at this version</div>
      <div className="grid grid-cols-3 gap-2">
        <div>Income<div className="font-semibold">{money(income)}</div></div>
        <div>Expenses<div className="font-semibold">{money(expenses)}</div></div>
        <div>Net<div className="font-semibold">{money(income.sub(expenses))}</div></div>
      </div>
      <div className="font-medium">Contents</div>
      <ul className="text-muted-foreground">
        <li>Budget line items: {count('budget_items')}</li>
        <li>Salary items: {count('salary_line_items')}</li>
        <li>Accommodation items: {count('accommodation_line_items')}</li>
        <li>Bus expenses: {count('bus_expense_items')}</li>
        <li>Income entries: {count('income')}</li>
      </ul>
      <div className="flex flex-wrap gap-2">
        <Button type="button" size="sm" variant="outline" onClick={onDelete}>
          <Trash2 className="h-4 w-4" /> Delete
        </Button>
        <Button type="button" size="sm" disabled={restoring} onClick={onRestore}>
          <RotateCcw className="h-4 w-4" /> {restoring ? 'Restoring…' : 'Restore this version'}
        </Button>
      </div>
    </div>
  );
}
