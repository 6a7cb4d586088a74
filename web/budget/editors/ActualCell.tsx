// The actual of one line: allocations, signed adjustments (added and removed here) and a manual override
// (cleared here). Every change is written through the entity interface at once.
import { useQueryClient } from '@tanstack/react-query';
import { Minus, Plus, Receipt, Trash2, X } from 'lucide-react';
import { useState } from 'react';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { Button } from '../../foundation/ui/button';
import { Input } from '../../foundation/ui/input';
import { appClient } from '../../app/wiring/appClient';
import { toDecimal } from '../money';
import type { LineType } from '../model/categories';
import { pounds } from '../model/display';
import { lineActualParts, type ActualSources } from '../model/lineActual';
import { storedScenarioId } from '../model/scenarioLines';
import { LIST_KEYS } from '../page/budgetQueries';
import { toast } from '../../foundation/ui/toaster';

interface ActualCellProps {
  tourId: string;
  scenarioId: string | null;
  lineType: LineType;
  lineId: string;
  sources: ActualSources;
  canEdit: boolean;
}

const message = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function ActualCell({ tourId, scenarioId, lineType, lineId, sources, canEdit }: ActualCellProps) {
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const [adding, setAdding] = useState(false);
  const [unfolded, setUnfolded] = useState(false);
  const parts = lineActualParts(lineType, lineId, sources);
  const refresh = async () => {
    await queryClient.invalidateQueries({ queryKey: [LIST_KEYS.ManualActual, tourId] });
    await queryClient.invalidateQueries({ queryKey: [LIST_KEYS.ActualAdjustment, tourId] });
  };

  const clearOverride = async () => {
    const ok = await confirm({
      title: 'Clear manual override',
      message: 'Revert this line to use allocations and adjustments instead of the manual override?',
      confirmText: 'Clear',
      destructive: true,
    });
    if (!ok || !parts.manual) return;
    try {
      await appClient.entities.ManualActual.delete(parts.manual.id);
      await refresh();
    } catch (error) {
      toast.error('Failed to clear override: ' + message(error));
    }
  };

  const deleteAdjustment = async (id: string) => {
    const ok = await confirm({ title: 'Delete adjustment?', message: 'This will remove the adjustment from the actual total.', confirmText: 'Delete', destructive: true });
    if (!ok) return;
    try {
      await appClient.entities.ActualAdjustment.delete(id);
      await refresh();
    } catch (error) {
      toast.error('Failed to delete adjustment: ' + message(error));
    }
  };

  const count = parts.adjustments.length;
  const adjustmentSummary = `${pounds(parts.allocated)} allocated ${parts.adjustmentSum.isNegative() ? '−' : '+'} ${pounds(parts.adjustmentSum.abs())} adjustment${count === 1 ? '' : 's'}`;

  return (
    <div className="text-right text-sm" data-testid="actual-cell">
      <div className="font-medium">
        {pounds(parts.actual)}
        {parts.allocated.isPositive() ? (
          <span title="Has allocated expenses" className="ml-1">
            <Receipt className="inline h-3.5 w-3.5" aria-hidden />
          </span>
        ) : null}
      </div>
      {parts.manual ? (
        <div className="text-xs text-muted-foreground">
          {canEdit ? (
            <>
              Allocated: {pounds(parts.allocated)} • Manual
              <button type="button" title="Clear manual override" className="ml-1 align-middle" onClick={() => void clearOverride()}>
                <X className="inline h-3 w-3" />
              </button>
            </>
          ) : (
            <>Allocated: {pounds(parts.allocated)} • Manual override</>
          )}
        </div>
      ) : count > 0 ? (
        <div className="text-xs text-muted-foreground">
          {canEdit ? (
            <button type="button" className="underline-offset-2 hover:underline" onClick={() => setUnfolded(!unfolded)}>
              {adjustmentSummary}
            </button>
          ) : (
            adjustmentSummary
          )}
          {canEdit && unfolded ? (
            <ul className="mt-1 space-y-0.5">
              {parts.adjustments.map((a) => {
                const amount = toDecimal(a.amount);
                return (
                  <li key={a.id}>
                    {amount.isNegative() ? '−' : '+'}
                    {pounds(amount.abs())} {a.note ? `"${a.note}"` : ''}
                    <button type="button" title="Delete adjustment" className="ml-1" onClick={() => void deleteAdjustment(a.id)}>
                      <Trash2 className="inline h-3 w-3" />
                    </button>
                  </li>
                );
              })}
            </ul>
          ) : null}
        </div>
      ) : parts.allocated.isPositive() ? (
        <div className="text-xs text-muted-foreground">From allocations</div>
      ) : null}
      {canEdit && !parts.manual ? (
        adding ? (
          <AdjustmentForm
            onCancel={() => setAdding(false)}
            onSave={async (amount, note) => {
              setAdding(false);
              try {
                await appClient.entities.ActualAdjustment.create({
                  tour_id: tourId,
                  scenario_id: storedScenarioId(scenarioId),
                  line_type: lineType,
                  line_item_id: lineId,
                  amount,
                  note: note || null,
                });
                await refresh();
              } catch (error) {
                toast.error('Failed to save adjustment: ' + message(error));
              }
            }}
          />
        ) : (
          <button type="button" className="mt-1 text-xs text-primary hover:underline" onClick={() => setAdding(true)}>
            <Plus className="inline h-3 w-3" /> Add adjustment
          </button>
        )
      ) : null}
    </div>
  );
}

function AdjustmentForm({ onSave, onCancel }: { onSave(amount: number, note: string): void; onCancel(): void }) {
  const [subtract, setSubtract] = useState(false);
  const [amount, setAmount] = useState('');
  const [note, setNote] = useState('');
  const save = () => {
    const value = toDecimal(amount);
    if (!value.isPositive()) {
      toast.warning('Please enter a positive amount');
      return;
    }
    onSave((subtract ? value.neg() : value).roundCents().toNumber(), note.trim());
  };
  return (
    <div className="mt-1 flex flex-wrap items-center justify-end gap-1">
      <Button type="button" size="sm" variant="outline" onClick={() => setSubtract(!subtract)}>
        {subtract ? <Minus className="h-3 w-3" /> : <Plus className="h-3 w-3" />} {subtract ? 'Subtract' : 'Add'}
      </Button>
      <Input className="h-8 w-24" type="number" step="0.01" placeholder="£0.00" aria-label="Adjustment amount" value={amount} onChange={(e) => setAmount(e.target.value)} />
      <Input className="h-8 w-36" maxLength={100} placeholder="Note (optional)" value={note} onChange={(e) => setNote(e.target.value)} />
      <Button type="button" size="sm" title="Save adjustment" onClick={save}>
        Save
      </Button>
      <Button type="button" size="sm" variant="ghost" title="Cancel" onClick={onCancel}>
        <X className="h-3 w-3" />
      </Button>
    </div>
  );
}
