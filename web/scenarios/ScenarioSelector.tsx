// The budget page's scenario bar: the tour's scenarios by name, and for editors "New Budget Scenario"
// (optionally a copy of another with its income), rename, and delete for any scenario but the default.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Loader2, Pencil, Plus, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { useConfirm } from '../foundation/confirm/useConfirm';
import { Button } from '../foundation/ui/button';
import { toast } from '../foundation/ui/toaster';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '../foundation/ui/dialog';
import { Input } from '../foundation/ui/input';
import { Label } from '../foundation/ui/label';
import { selectClass, textAreaClass } from '../budget/editors/fieldStyles';
import type { ScenarioRecord } from '../budget/model/records';
import { scenariosQuery } from '../budget/page/defaultScenario';
import { createScenario, deleteScenario, refreshScenarioLists, renameScenario } from './scenarioActions';
import { deleteScenarioQuestion } from './scenarioCopy';

const FROM_SCRATCH = '';

interface Props {
  tourId: string;
  currentScenarioId: string | null;
  onScenarioChange(id: string | null): void;
  canEdit?: boolean;
}

export function ScenarioSelector({ tourId, currentScenarioId, onScenarioChange, canEdit = true }: Props) {
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const scenarios = useQuery({ ...scenariosQuery(tourId), staleTime: 30_000 });
  const list = scenarios.data ?? [];
  const current = list.find((s) => s.id === currentScenarioId) ?? null;
  const fallback = list.find((s) => s.is_default) ?? null;
  const shown = current ?? fallback;
  const [creating, setCreating] = useState(false);
  const [renaming, setRenaming] = useState(false);

  const remove = async (scenario: ScenarioRecord) => {
    const ok = await confirm({ title: 'Delete Scenario', message: deleteScenarioQuestion(scenario.name), confirmText: 'Delete', cancelText: 'Cancel', destructive: true });
    if (!ok) return;
    await deleteScenario(scenario, tourId);
    await refreshScenarioLists(queryClient, tourId);
    if (scenario.id === currentScenarioId) onScenarioChange(null);
  };

  return (
    <div className="flex flex-wrap items-center gap-2 rounded-lg border border-border bg-surface p-2" data-testid="scenario-bar">
      <Label htmlFor="scenario-select" className="shrink-0 text-sm text-muted-foreground">
        Scenario
      </Label>
      <select
        id="scenario-select"
        className={selectClass.replace('w-full', 'w-auto min-w-[12rem] max-w-full')}
        value={shown?.id ?? ''}
        onChange={(e) => onScenarioChange(e.target.value || null)}
      >
        {list.map((s) => (
          <option key={s.id} value={s.id}>
            {s.name}
          </option>
        ))}
      </select>
      {canEdit ? (
        <>
          {current || (fallback && list.length > 0) ? (
            <Button type="button" size="icon" variant="ghost" title="Rename scenario" aria-label="Rename scenario" onClick={() => setRenaming(true)}>
              <Pencil className="h-4 w-4" />
            </Button>
          ) : null}
          {current && !current.is_default ? (
            <Button type="button" size="icon" variant="ghost" title="Delete scenario" aria-label="Delete scenario" onClick={() => void remove(current)}>
              <Trash2 className="h-4 w-4" />
            </Button>
          ) : null}
          <Button type="button" size="sm" variant="outline" onClick={() => setCreating(true)}>
            <Plus className="h-4 w-4" /> New Budget Scenario
          </Button>
        </>
      ) : null}
      <CreateScenarioDialog
        open={creating}
        onOpenChange={setCreating}
        scenarios={list}
        preselected={shown?.id ?? FROM_SCRATCH}
        onCreate={async (input) => {
          const created = await createScenario({ tourId, ...input });
          await refreshScenarioLists(queryClient, tourId);
          onScenarioChange(created.id);
        }}
      />
      <RenameScenarioDialog
        open={renaming}
        onOpenChange={setRenaming}
        onRename={async (name) => {
          const target = current ?? fallback;
          if (!target) return;
          await renameScenario(target, name);
          await queryClient.invalidateQueries({ queryKey: ['scenarios', tourId] });
        }}
      />
    </div>
  );
}

function CreateScenarioDialog(props: {
  open: boolean;
  onOpenChange(open: boolean): void;
  scenarios: readonly ScenarioRecord[];
  preselected: string;
  onCreate(input: { name: string; description: string; copyFrom: ScenarioRecord | null; copyIncome: boolean }): Promise<void>;
}) {
  const [name, setName] = useState('');
  const [description, setDescription] = useState('');
  const [copyFrom, setCopyFrom] = useState<string | null>(null);
  const [copyIncome, setCopyIncome] = useState(true);
  const [busy, setBusy] = useState(false);
  const sourceId = copyFrom ?? props.preselected;
  const reset = () => {
    setName('');
    setDescription('');
    setCopyFrom(null);
    setCopyIncome(true);
  };
  const create = async () => {
    if (!name.trim() || busy) return;
    setBusy(true);
    try {
      await props.onCreate({ name, description, copyFrom: props.scenarios.find((s) => s.id === sourceId) ?? null, copyIncome });
      props.onOpenChange(false);
      reset();
    } catch (error) {
      // The dialog stays open with what was typed.
      toast.error('Could not create the scenario: ' + (error instanceof Error ? error.message : String(error)));
    } finally {
      setBusy(false);
    }
  };
  // While the scenario (and its copied lines) is being written the dialog shows it and cannot be left.
  return (
    <Dialog open={props.open} onOpenChange={(open) => !busy && props.onOpenChange(open)}>
      <DialogContent aria-busy={busy}>
        <DialogHeader>
          <DialogTitle>Create Budget Scenario</DialogTitle>
        </DialogHeader>
        <div className="space-y-1">
          <Label htmlFor="scenario-name">Scenario Name *</Label>
          <Input id="scenario-name" placeholder="e.g., Full Band, Acoustic Setup" value={name} onChange={(e) => setName(e.target.value)} />
        </div>
        <div className="space-y-1">
          <Label htmlFor="scenario-description">Description</Label>
          <textarea id="scenario-description" className={textAreaClass} placeholder="Describe this scenario..." value={description} onChange={(e) => setDescription(e.target.value)} />
        </div>
        <div className="space-y-1">
          <Label htmlFor="scenario-copy-from">Copy From</Label>
          <select id="scenario-copy-from" className={selectClass} value={sourceId} onChange={(e) => setCopyFrom(e.target.value)}>
            <option value={FROM_SCRATCH}>Start from scratch</option>
            {props.scenarios.map((s) => (
              <option key={s.id} value={s.id}>
                {s.name}
              </option>
            ))}
          </select>
        </div>
        {sourceId !== FROM_SCRATCH ? (
          <label className="flex items-center gap-2 text-sm">
            <input type="checkbox" checked={copyIncome} onChange={(e) => setCopyIncome(e.target.checked)} />
            Also copy income records to new scenario
          </label>
        ) : null}
        <DialogFooter>
          <Button type="button" variant="outline" disabled={busy} onClick={() => props.onOpenChange(false)}>
            Cancel
          </Button>
          <Button type="button" disabled={!name.trim() || busy} onClick={() => void create()}>
            {busy ? (
              <>
                <Loader2 className="mr-1 h-4 w-4 animate-spin" aria-hidden="true" /> Creating...
              </>
            ) : (
              'Create Scenario'
            )}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

function RenameScenarioDialog(props: { open: boolean; onOpenChange(open: boolean): void; onRename(name: string): Promise<void> }) {
  const [name, setName] = useState('');
  const rename = async () => {
    if (!name.trim()) return;
    await props.onRename(name);
    setName('');
    props.onOpenChange(false);
  };
  return (
    <Dialog open={props.open} onOpenChange={props.onOpenChange}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Rename Budget Scenario</DialogTitle>
        </DialogHeader>
        <div className="space-y-1">
          <Label htmlFor="scenario-new-name">New Name *</Label>
          <Input id="scenario-new-name" placeholder="Enter new scenario name" value={name} onChange={(e) => setName(e.target.value)} />
        </div>
        <DialogFooter>
          <Button type="button" variant="outline" onClick={() => props.onOpenChange(false)}>
            Cancel
          </Button>
          <Button type="button" disabled={!name.trim()} onClick={() => void rename()}>
            Rename
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
