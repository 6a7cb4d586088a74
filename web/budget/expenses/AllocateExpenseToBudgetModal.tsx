// "Allocate to Budget Line": picks one line of a scenario (grouped in tabs) and the amount of the expense it
// carries. The caller writes the choice; the dialog only reads the tour's scenarios and lines.
import { useEffect, useMemo, useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { Tabs, TabsContent, TabsList, TabsTrigger } from '../../foundation/ui/tabs';
import { selectClass } from '../editors/fieldStyles';
import { pounds } from '../model/display';
import type { CustomCategoryRecord, ExpenseRecord } from '../model/records';
import { useTourRows } from '../page/budgetQueries';
import { useScenarioLines } from '../page/useScenarioLines';
import { toStoredAmount, parseDecimal } from '../money';
import { allocationGroups } from './allocationGroups';
import type { AllocationChoice } from './expenseAllocations';
import { toast } from '../../foundation/ui/toaster';

export interface AllocateExpenseToBudgetModalProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  tourId: string;
  expense: Partial<ExpenseRecord> & { id: string };
  onAllocate(row: AllocationChoice): Promise<void> | void;
  defaultScenarioId?: string | null;
}

export function AllocateExpenseToBudgetModal({ open, onOpenChange, tourId, expense, onAllocate, defaultScenarioId }: AllocateExpenseToBudgetModalProps) {
  const [scenarioId, setScenarioId] = useState<string | null>(defaultScenarioId ?? null);
  const { scenarios, lines } = useScenarioLines(tourId, scenarioId, open);
  const customs = useTourRows('CustomBudgetCategory', tourId, { enabled: open });
  const fallbackScenario = defaultScenarioId || scenarios.find((s) => s.is_default)?.id || scenarios[0]?.id || null;
  const [amount, setAmount] = useState('');
  const [chosen, setChosen] = useState<{ lineType: string; id: string } | null>(null);
  useEffect(() => {
    if (!open) return;
    setAmount(expense.amount === null || expense.amount === undefined ? '' : String(expense.amount));
    setChosen(null);
  }, [open, expense.id, expense.amount]);
  useEffect(() => {
    if (open) setScenarioId(fallbackScenario);
  }, [open, fallbackScenario]);

  const groups = useMemo(() => allocationGroups(lines, (customs.data ?? []) as CustomCategoryRecord[]), [lines, customs.data]);

  const allocate = async () => {
    if (!chosen) {
      toast.warning('Please select a budget line');
      return;
    }
    const typed = parseDecimal(amount);
    await onAllocate({
      tour_id: tourId,
      expense_id: expense.id,
      budget_line_type: chosen.lineType,
      budget_line_id: chosen.id,
      allocated_amount: typed ? toStoredAmount(typed) : 0,
    });
    onOpenChange(false);
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-h-[90vh] max-w-2xl overflow-y-auto" data-testid="allocate-expense-dialog">
        <DialogHeader>
          <DialogTitle>Allocate to Budget Line</DialogTitle>
        </DialogHeader>
        <div className="rounded-md border border-border bg-surface p-3 text-sm">
          <div className="text-xs text-muted-foreground">Expense</div>
          <div className="flex justify-between gap-2">
            <span>{expense.description || expense.name || expense.vendor}</span>
            <span className="font-semibold">{pounds(expense.amount ?? 0)}</span>
          </div>
        </div>
        <div className="grid gap-3 sm:grid-cols-2">
          <div className="space-y-1">
            <Label htmlFor="allocate-scenario">Budget Scenario</Label>
            <select id="allocate-scenario" className={selectClass} value={scenarioId ?? ''} onChange={(e) => setScenarioId(e.target.value || null)}>
              {scenarios.map((s) => (
                <option key={s.id} value={s.id}>
                  {s.name}
                </option>
              ))}
            </select>
          </div>
          <div className="space-y-1">
            <Label htmlFor="allocate-amount">Allocated Amount</Label>
            <Input id="allocate-amount" type="number" step="0.01" value={amount} onChange={(e) => setAmount(e.target.value)} />
          </div>
        </div>
        {groups.length === 0 ? (
          <p className="text-sm text-muted-foreground">No budget lines yet for this scenario. Add some in the Budget module first.</p>
        ) : (
          <Tabs key={scenarioId ?? ''} defaultValue={groups[0].key}>
            <TabsList className="flex-wrap">
              {groups.map((g) => (
                <TabsTrigger key={g.key} value={g.key}>
                  {g.label}
                </TabsTrigger>
              ))}
            </TabsList>
            {groups.map((g) => (
              <TabsContent key={g.key} value={g.key} className="space-y-1">
                {g.lines.map((line) => {
                  const selected = chosen?.id === line.id && chosen.lineType === line.lineType;
                  return (
                    <button
                      key={line.id}
                      type="button"
                      aria-pressed={selected}
                      onClick={() => setChosen({ lineType: line.lineType, id: line.id })}
                      className={`flex w-full items-center justify-between gap-2 rounded-md border px-3 py-2 text-left text-sm ${selected ? 'border-primary bg-primary/10' : 'border-border hover:bg-surface'}`}
                    >
                      <span>
                        <span className="font-medium">{line.title}</span>
                        {line.detail ? <span className="text-muted-foreground"> · {line.detail}</span> : null}
                      </span>
                      <span>{pounds(line.total ?? 0)}</span>
                    </button>
                  );
                })}
              </TabsContent>
            ))}
          </Tabs>
        )}
        <DialogFooter>
          <Button type="button" variant="outline" onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button type="button" onClick={() => void allocate()}>
            Allocate
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
