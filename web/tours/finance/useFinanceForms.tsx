// The forms the tour detail page opens above its tabs — the expense form and the income form, one at a time —
// and the allocation dialog; each saves through the entity store and refreshes the list it changed.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import { toast } from '../../foundation/ui/toaster';
import type { ExpenseRecord, IncomeRecord } from '../../budget/model/records';
import { LIST_KEYS } from '../../budget/page/budgetQueries';
import { IncomeForm, type IncomeSubmission } from '../../scenarios/IncomeForm';
import { saveIncome } from '../../scenarios/saveIncome';
import { appClient } from '../../app/wiring/appClient';
import { TourExpenseAllocationDialog } from './TourExpenseAllocationDialog';
import { TourExpenseForm, type TourExpenseSubmission } from './TourExpenseForm';

const isExpenseUpdate = (submission: TourExpenseSubmission): submission is { id: string; data: Partial<ExpenseRecord> } => 'data' in submission;

type OpenForm = { kind: 'expense'; expense: ExpenseRecord | null } | { kind: 'income'; income: IncomeRecord | null } | null;

export function useFinanceForms(tourId: string, scenarioId: string | null) {
  const queryClient = useQueryClient();
  const [open, setOpen] = useState<OpenForm>(null);
  const [allocating, setAllocating] = useState<ExpenseRecord | null>(null);
  const top = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (open) top.current?.scrollIntoView?.({ block: 'nearest', behavior: 'smooth' });
  }, [open]);

  const refresh = (key: string) => queryClient.invalidateQueries({ queryKey: [key, tourId] });
  const saveExpense = async (submission: TourExpenseSubmission) => {
    const api = appClient.entities.Expense;
    if (isExpenseUpdate(submission)) await api.update(submission.id, submission.data);
    else await api.create(submission);
    await refresh(LIST_KEYS.Expense);
    setOpen(null);
  };
  const saveIncomeEntry = async (submission: IncomeSubmission) => {
    try {
      await saveIncome(submission);
    } catch (error) {
      toast.error('Could not save income: ' + (error instanceof Error ? error.message : String(error)));
      throw error;
    }
    await refresh(LIST_KEYS.Income);
    setOpen(null);
  };
  const deleteIncome = async (id: string) => {
    await appClient.entities.Income.delete(id);
    await refresh(LIST_KEYS.Income);
  };

  const form =
    open?.kind === 'expense' ? (
      <TourExpenseForm key={open.expense?.id ?? 'new'} tourId={tourId} editingExpense={open.expense} onAddExpense={saveExpense} onCancel={() => setOpen(null)} />
    ) : open?.kind === 'income' ? (
      <div className="mt-4">
        <IncomeForm key={open.income?.id ?? 'new'} tourId={tourId} editingIncome={open.income} currentScenarioId={scenarioId} onAddIncome={saveIncomeEntry} onCancel={() => setOpen(null)} />
      </div>
    ) : null;

  return {
    panel: (
      <div ref={top} className="scroll-mt-4">
        {form}
        <TourExpenseAllocationDialog open={allocating !== null} onOpenChange={(next) => !next && setAllocating(null)} expense={allocating} tourId={tourId} />
      </div>
    ),
    openExpense: (expense: ExpenseRecord | null = null) => setOpen({ kind: 'expense', expense }),
    openIncome: (income: IncomeRecord | null = null) => setOpen({ kind: 'income', income }),
    allocate: setAllocating,
    deleteIncome: (id: string) => void deleteIncome(id),
    refreshIncome: () => void refresh(LIST_KEYS.Income),
  };
}
