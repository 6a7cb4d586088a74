// "Allocate Expense to Budget Lines": an expense spread over any of the tour's budget lines to the cent.
// Confirming makes the chosen allocations the expense's own, in place of any it had.
import { useQueryClient } from '@tanstack/react-query';
import { Trash2 } from 'lucide-react';
import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Input } from '../../foundation/ui/input';
import { negativeClass, positiveClass } from '../../budget/editors/fieldStyles';
import { formatCurrency, parseDecimal, toDecimal } from '../../budget/money';
import type { AllocationRecord, ExpenseRecord } from '../../budget/model/records';
import { LIST_KEYS, useTourRows } from '../../budget/page/budgetQueries';
import { appClient } from '../../app/wiring/appClient';
import { Field, selectClass } from '../../teams/artists/fields';
import { allocationLines } from './allocationLines';
import { canConfirmAllocation, remainingToAllocate } from './allocationBalance';
import { confirmAllocations, type AllocationStores, type PendingAllocation } from './allocationWrites';

interface Props {
  open: boolean;
  onOpenChange(open: boolean): void;
  expense: ExpenseRecord | null;
  tourId: string;
}

const pounds = (value: number | null | undefined) => formatCurrency(toDecimal(value), 'GBP');

const stores: AllocationStores = {
  allocations: appClient.entities.BudgetAllocation as unknown as AllocationStores['allocations'],
  line: (entity) => appClient.entities[entity] as unknown as ReturnType<AllocationStores['line']>,
};

const LINE_KEYS = [LIST_KEYS.SalaryLineItem, LIST_KEYS.AccommodationLineItem, LIST_KEYS.BudgetLineItem, LIST_KEYS.BusExpenseLineItem, LIST_KEYS.BudgetAllocation];

export function TourExpenseAllocationDialog({ open, onOpenChange, expense, tourId }: Props) {
  const queryClient = useQueryClient();
  const lines = allocationLines({
    salaries: useTourRows('SalaryLineItem', tourId).data ?? [],
    accommodations: useTourRows('AccommodationLineItem', tourId).data ?? [],
    budgetItems: useTourRows('BudgetLineItem', tourId).data ?? [],
    busExpenses: useTourRows('BusExpenseLineItem', tourId).data ?? [],
  });
  const earlier = useTourRows('BudgetAllocation', tourId, { enabled: open }).data?.filter((row: AllocationRecord) => row.expense_id === expense?.id) ?? [];
  const [chosen, setChosen] = useState('');
  const [amount, setAmount] = useState('');
  const [pending, setPending] = useState<PendingAllocation[]>([]);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const reset = () => {
    setChosen('');
    setAmount('');
    setPending([]);
    setError(null);
  };
  const close = (next: boolean) => {
    if (!next) reset();
    onOpenChange(next);
  };

  const amounts = pending.map((p) => p.amount);
  const remaining = remainingToAllocate(expense?.amount, amounts);
  const line = lines.find((l) => l.key === chosen);
  const typed = parseDecimal(amount);
  const add = () => {
    if (!line || !typed?.isPositive()) return;
    setPending((list) => [...list, { line, amount: typed }]);
    setChosen('');
    setAmount('');
  };

  const confirm = async () => {
    if (!expense) return;
    setSaving(true);
    setError(null);
    try {
      await confirmAllocations(expense, pending, stores);
      await Promise.all(LINE_KEYS.map((key) => queryClient.invalidateQueries({ queryKey: [key] })));
      close(false);
    } catch (failure) {
      // What was made so far stays; confirming again replaces it.
      setError('Failed to allocate: ' + (failure instanceof Error ? failure.message : String(failure)));
      await Promise.all(LINE_KEYS.map((key) => queryClient.invalidateQueries({ queryKey: [key] })));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={close}>
      <DialogContent className="max-h-[90vh] max-w-xl overflow-y-auto" data-testid="allocation-dialog">
        <DialogHeader>
          <DialogTitle>Allocate Expense to Budget Lines</DialogTitle>
        </DialogHeader>
        <div className="grid grid-cols-2 gap-3 rounded-xl border border-border bg-surface-raised p-4">
          <div>
            <p className="text-xs text-muted-foreground">Expense Amount</p>
            <p className="text-lg font-semibold text-foreground">{pounds(expense?.amount)}</p>
          </div>
          <div>
            <p className="text-xs text-muted-foreground">Remaining</p>
            <p data-testid="allocation-remaining" className={`text-lg font-semibold ${remaining.isZero() ? positiveClass : remaining.isNegative() ? negativeClass : 'text-foreground'}`}>
              {formatCurrency(remaining, 'GBP')}
            </p>
          </div>
        </div>
        {earlier.length > 0 && (
          <p className="text-xs text-muted-foreground">{`Confirming replaces this expense's ${earlier.length} earlier allocation${earlier.length === 1 ? '' : 's'}.`}</p>
        )}
        <div className="grid gap-3 sm:grid-cols-[1fr_8rem_auto] sm:items-end">
          <Field id="allocation-line" label="Budget Line">
            <select id="allocation-line" className={selectClass} value={chosen} onChange={(e) => setChosen(e.target.value)}>
              <option value="">Select budget line</option>
              {lines.map((l) => (
                <option key={l.key} value={l.key}>
                  {l.label}
                </option>
              ))}
            </select>
          </Field>
          <Field id="allocation-amount" label="Amount (£)">
            <Input id="allocation-amount" type="number" min="0" step="0.01" placeholder="0.00" value={amount} onChange={(e) => setAmount(e.target.value)} />
          </Field>
          <Button type="button" variant="secondary" disabled={!line || !typed?.isPositive()} onClick={add}>
            Add Allocation
          </Button>
        </div>
        {pending.length > 0 && (
          <div className="space-y-2">
            <p className="text-sm font-medium text-foreground">Allocations</p>
            <ul className="space-y-2" data-testid="pending-allocations">
              {pending.map((p, index) => (
                <li key={`${p.line.key}-${index}`} className="flex items-center justify-between gap-3 rounded-lg border border-border p-3">
                  <div className="min-w-0">
                    <p className="truncate text-sm font-medium text-foreground">{p.line.label}</p>
                    <p className="text-xs text-muted-foreground">{`Budgeted: ${pounds(p.line.budgeted)} | Current Actual: ${pounds(p.line.actual)}`}</p>
                  </div>
                  <span className="rounded-full border border-border px-2 py-0.5 text-sm font-semibold text-foreground">{formatCurrency(p.amount, 'GBP')}</span>
                  <Button type="button" size="icon" variant="ghost" aria-label={`Remove ${p.line.label}`} onClick={() => setPending((list) => list.filter((_, i) => i !== index))}>
                    <Trash2 className="h-4 w-4" />
                  </Button>
                </li>
              ))}
            </ul>
          </div>
        )}
        {error && (
          <p role="alert" className="text-sm text-red-500">
            {error}
          </p>
        )}
        <DialogFooter>
          <Button type="button" variant="outline" onClick={() => close(false)}>
            Cancel
          </Button>
          <Button type="button" disabled={saving || !canConfirmAllocation(expense?.amount, amounts)} onClick={() => void confirm()}>
            Confirm Allocation
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
