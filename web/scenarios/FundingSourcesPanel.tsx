// "Funding Sources" of one scenario: grants, promoter contributions and sponsor money, what each is agreed,
// carries ("Allocated", from the lines' and expenses' splits), has received and still owes. Removing a source
// named by lines first clears its parts from them, so the band's cost stays consistent.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Pencil, Plus, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { useConfirm } from '../foundation/confirm/useConfirm';
import { toast } from '../app/toast/toastStore';
import { Button } from '../foundation/ui/button';
import { Input } from '../foundation/ui/input';
import { Label } from '../foundation/ui/label';
import { selectClass, textAreaClass } from '../budget/editors/fieldStyles';
import { toDecimal } from '../budget/money';
import { pounds } from '../budget/model/display';
import type { FundingSourceRecord } from '../budget/model/records';
import { LIST_KEYS, pageQueryOptions, useTourRows } from '../budget/page/budgetQueries';
import { useScenarioLines } from '../budget/page/useScenarioLines';
import { appClient } from '../app/wiring/appClient';
import { fundingSourceStatus } from './budgetPayerSplit';
import { allocatedToSource, clearedMessage, linesNamingSource, removalMessage, withoutSource } from './fundingSourceRules';

export const FUNDING_SOURCE_TYPES = [
  ['grant', 'Grant'],
  ['promoter', 'Promoter'],
  ['sponsor', 'Sponsor'],
  ['other', 'Other'],
] as const;
export const FUNDING_SOURCE_STATUSES = [
  ['planned', 'Planned'],
  ['claimed', 'Claimed'],
  ['received', 'Received'],
] as const;
const label = (list: readonly (readonly [string, string])[], value: unknown) => list.find(([v]) => v === value)?.[1] ?? String(value ?? '');

interface SourceForm {
  name: string;
  type: string;
  status: string;
  beneficiary: string;
  agreed: string;
  received: string;
  exclude: boolean;
  notes: string;
}

const EMPTY_FORM: SourceForm = { name: '', type: 'grant', status: 'planned', beneficiary: '', agreed: '', received: '0', exclude: true, notes: '' };
const formOf = (s: FundingSourceRecord): SourceForm => ({
  name: s.name ?? '',
  type: s.type ?? 'grant',
  status: s.status ?? 'planned',
  beneficiary: s.beneficiary ?? '',
  agreed: s.amount_agreed_gbp === null || s.amount_agreed_gbp === undefined ? '' : String(s.amount_agreed_gbp),
  received: s.amount_received_gbp === null || s.amount_received_gbp === undefined ? '0' : String(s.amount_received_gbp),
  exclude: s.exclude_from_mgmt_comm !== false,
  notes: s.notes ?? '',
});

const lineEntities = ['SalaryLineItem', 'AccommodationLineItem', 'BusExpenseLineItem', 'BudgetLineItem'] as const;

export function FundingSourcesPanel({ scenarioId, tourId, canEdit = true }: { scenarioId: string | null; tourId: string; canEdit?: boolean }) {
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const sources = useQuery({
    queryKey: ['fundingSources', scenarioId ?? ''],
    queryFn: () => appClient.entities.FundingSource.filter({ budget_id: scenarioId }) as Promise<FundingSourceRecord[]>,
    enabled: Boolean(scenarioId),
    ...pageQueryOptions,
    staleTime: 30_000,
  });
  const { lines } = useScenarioLines(tourId, scenarioId);
  const expenses = useTourRows('Expense', tourId);
  const scenarioExpenses = (expenses.data ?? []).filter((e) => e.scenario_id === scenarioId);

  const [editing, setEditing] = useState<FundingSourceRecord | 'new' | null>(null);
  const [form, setForm] = useState<SourceForm>(EMPTY_FORM);
  const set = <K extends keyof SourceForm>(key: K, value: SourceForm[K]) => setForm((f) => ({ ...f, [key]: value }));
  const refresh = () => queryClient.invalidateQueries({ queryKey: ['fundingSources', scenarioId ?? ''] });

  const save = async () => {
    const record = {
      budget_id: scenarioId,
      tour_id: tourId,
      name: form.name.trim(),
      type: form.type,
      beneficiary: form.beneficiary.trim(),
      amount_agreed_gbp: toDecimal(form.agreed || 0).toNumber(),
      amount_received_gbp: toDecimal(form.received || 0).toNumber(),
      status: form.status,
      exclude_from_mgmt_comm: form.exclude,
      notes: form.notes.trim(),
    };
    try {
      if (editing && editing !== 'new') await appClient.entities.FundingSource.update(editing.id, record);
      else await appClient.entities.FundingSource.create(record);
      toast({ title: editing === 'new' ? 'Funding source added' : 'Funding source updated' });
      setEditing(null);
      await refresh();
    } catch (error) {
      toast({ title: 'Could not save', description: error instanceof Error ? error.message : String(error), variant: 'destructive' });
    }
  };

  const remove = async (source: FundingSourceRecord) => {
    const name = source.name ?? '';
    const named = linesNamingSource(lines, source.id);
    const ok = await confirm(
      named.length === 0
        ? { title: 'Remove funding source?', message: `Delete "${name}". No lines reference it.`, confirmText: 'Delete', destructive: true }
        : { title: 'Remove funding source and its allocations?', message: removalMessage(name, named), confirmText: 'Delete & clear', destructive: true },
    );
    if (!ok) return;
    try {
      for (const line of named) {
        const api = appClient.entities[line.entity] as unknown as { update(id: string, data: Record<string, unknown>): Promise<unknown> };
        await api.update(line.id, { payer_allocations: withoutSource(line.payer_allocations, source.id) });
      }
      await appClient.entities.FundingSource.delete(source.id);
      toast({ title: 'Funding source removed', description: named.length > 0 ? clearedMessage(named.length) : undefined });
    } catch (error) {
      toast({ title: 'Could not remove source', description: error instanceof Error ? error.message : String(error), variant: 'destructive' });
    } finally {
      await refresh();
      await Promise.all(lineEntities.map((entity) => queryClient.invalidateQueries({ queryKey: [LIST_KEYS[entity], tourId] })));
    }
  };

  if (editing) {
    return (
      <form
        className="grid gap-3 sm:grid-cols-2"
        data-testid="funding-source-form"
        onSubmit={(event) => {
          event.preventDefault();
          void save();
        }}
      >
        <h3 className="font-semibold sm:col-span-2">{editing === 'new' ? 'Add funding source' : 'Edit funding source'}</h3>
        <div className="space-y-1 sm:col-span-2">
          <Label htmlFor="funding-name">Name</Label>
          <Input id="funding-name" placeholder="e.g. ZADE funding" value={form.name} onChange={(e) => set('name', e.target.value)} />
        </div>
        <div className="space-y-1">
          <Label htmlFor="funding-type">Type</Label>
          <select id="funding-type" className={selectClass} value={form.type} onChange={(e) => set('type', e.target.value)}>
            {FUNDING_SOURCE_TYPES.map(([value, text]) => (
              <option key={value} value={value}>
                {text}
              </option>
            ))}
          </select>
        </div>
        <div className="space-y-1">
          <Label htmlFor="funding-status">Status</Label>
          <select id="funding-status" className={selectClass} value={form.status} onChange={(e) => set('status', e.target.value)}>
            {FUNDING_SOURCE_STATUSES.map(([value, text]) => (
              <option key={value} value={value}>
                {text}
              </option>
            ))}
          </select>
        </div>
        <div className="space-y-1 sm:col-span-2">
          <Label htmlFor="funding-beneficiary">Beneficiary (optional)</Label>
          <Input id="funding-beneficiary" placeholder="e.g. the crew member the grant follows" value={form.beneficiary} onChange={(e) => set('beneficiary', e.target.value)} />
        </div>
        <div className="space-y-1">
          <Label htmlFor="funding-agreed">Amount agreed (£)</Label>
          <Input id="funding-agreed" type="number" step="0.01" value={form.agreed} onChange={(e) => set('agreed', e.target.value)} />
        </div>
        <div className="space-y-1">
          <Label htmlFor="funding-received">Amount received (£)</Label>
          <Input id="funding-received" type="number" step="0.01" value={form.received} onChange={(e) => set('received', e.target.value)} />
        </div>
        <div className="space-y-1 sm:col-span-2">
          <label className="flex items-center gap-2 text-sm">
            <input type="checkbox" checked={form.exclude} onChange={(e) => set('exclude', e.target.checked)} />
            Exclude from mgmt commission base
          </label>
          <p className="text-xs text-muted-foreground">
            When on (default), the manager doesn't earn commission on the amount this source covers. Turn off if the funding should be treated like regular tour revenue for
            commission purposes.
          </p>
        </div>
        <div className="space-y-1 sm:col-span-2">
          <Label htmlFor="funding-notes">Notes</Label>
          <textarea id="funding-notes" className={textAreaClass} value={form.notes} onChange={(e) => set('notes', e.target.value)} />
        </div>
        <div className="flex justify-end gap-2 sm:col-span-2">
          <Button type="button" variant="outline" onClick={() => setEditing(null)}>
            Cancel
          </Button>
          <Button type="submit" disabled={!form.name.trim()}>
            {editing === 'new' ? 'Add source' : 'Save changes'}
          </Button>
        </div>
      </form>
    );
  }

  const list = sources.data ?? [];
  return (
    <div className="space-y-3" data-testid="funding-sources-panel">
      <div className="flex items-start justify-between gap-2">
        <div>
          <h3 className="font-semibold">Funding Sources</h3>
          <p className="text-xs text-muted-foreground">
            Grants, promoter contributions and sponsor money that cover costs on this budget. Funding reduces the band's share of each cost — it does not count as income.
          </p>
        </div>
        {canEdit ? (
          <Button
            type="button"
            size="sm"
            onClick={() => {
              setForm(EMPTY_FORM);
              setEditing('new');
            }}
          >
            <Plus className="h-4 w-4" /> Add
          </Button>
        ) : null}
      </div>
      {list.length === 0 ? <p className="text-sm text-muted-foreground">No funding sources yet. Add one to attach to cost lines via "Paid by".</p> : null}
      {list.map((source) => {
        const status = fundingSourceStatus(source, allocatedToSource(source.id, lines, scenarioExpenses));
        return (
          <div key={source.id} className="rounded-md border border-border p-3 text-sm" data-testid="funding-source">
            <div className="flex flex-wrap items-center justify-between gap-2">
              <div>
                <span className="font-medium">{source.name}</span> <span className="text-muted-foreground">· {label(FUNDING_SOURCE_TYPES, source.type)}</span>
                {source.beneficiary ? <span className="text-muted-foreground"> · for {source.beneficiary}</span> : null}
              </div>
              {canEdit ? (
                <div className="flex gap-1">
                  <Button
                    type="button"
                    size="icon"
                    variant="ghost"
                    aria-label="Edit"
                    onClick={() => {
                      setForm(formOf(source));
                      setEditing(source);
                    }}
                  >
                    <Pencil className="h-4 w-4" />
                  </Button>
                  <Button type="button" size="icon" variant="ghost" aria-label="Delete" onClick={() => void remove(source)}>
                    <Trash2 className="h-4 w-4" />
                  </Button>
                </div>
              ) : null}
            </div>
            <div className="mt-2 grid grid-cols-2 gap-2 sm:grid-cols-4">
              <Figure title="Agreed" value={pounds(status.agreed)} />
              <Figure title="Allocated" value={pounds(status.allocated)} warn={status.overAllocated} />
              <Figure title="Received" value={pounds(status.received)} />
              <Figure title="Outstanding" value={pounds(status.outstanding)} />
            </div>
            <div className="mt-1 text-xs text-muted-foreground">
              {label(FUNDING_SOURCE_STATUSES, source.status ?? 'planned')}
              {source.exclude_from_mgmt_comm === false ? ' · Included in mgmt comm base' : ''}
              {status.overAllocated ? <span className="font-medium text-red-400 light:text-red-600"> Over-allocated</span> : null}
            </div>
          </div>
        );
      })}
    </div>
  );
}

function Figure({ title, value, warn }: { title: string; value: string; warn?: boolean }) {
  return (
    <div>
      <div className="text-xs text-muted-foreground">{title}</div>
      <div className={warn ? 'font-medium text-red-400 light:text-red-600' : 'font-medium'}>{value}</div>
    </div>
  );
}
