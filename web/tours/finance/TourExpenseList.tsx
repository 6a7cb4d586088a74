// The tour detail page's "Expenses" tab: the tour's expenses newest first; editors allocate, edit and delete them.
import { useQueryClient } from '@tanstack/react-query';
import { Link2, Pencil, Trash2 } from 'lucide-react';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { formatDateSafe } from '../../foundation/dateUtils';
import { Button } from '../../foundation/ui/button';
import { formatCurrency, toDecimal } from '../../budget/money';
import type { ExpenseRecord } from '../../budget/model/records';
import { expenseDay } from '../../road/expenses/expenseLog';
import { appClient } from '../../app/wiring/appClient';
import { CATEGORY_EMOJI } from './tourExpenseRecord';

interface Props {
  tourId: string;
  expenses: readonly ExpenseRecord[];
  canEdit: boolean;
  onEdit(expense: ExpenseRecord): void;
  onAllocate(expense: ExpenseRecord): void;
}

export function TourExpenseList({ tourId, expenses, canEdit, onEdit, onAllocate }: Props) {
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const sorted = [...expenses].sort((a, b) => expenseDay(b).localeCompare(expenseDay(a)));
  const remove = async (expense: ExpenseRecord) => {
    if (!(await confirm({ title: 'Delete Expense', message: 'Are you sure you want to delete this expense?', confirmText: 'Delete', cancelText: 'Cancel', destructive: true }))) return;
    await appClient.entities.Expense.delete(expense.id);
    await queryClient.invalidateQueries({ queryKey: ['expenses', tourId] });
  };
  if (!sorted.length) {
    return (
      <div className="flex flex-col items-center gap-2 py-12 text-center">
        <p className="font-medium text-foreground">No expenses yet</p>
        <p className="text-sm text-muted-foreground">Add your first expense to start tracking</p>
      </div>
    );
  }
  return (
    <ul className="space-y-3" data-testid="tour-expense-list">
      {sorted.map((expense) => (
        <li key={expense.id} className="flex items-center gap-4 rounded-2xl border border-border bg-surface p-4">
          <span className="text-2xl" aria-hidden="true">
            {CATEGORY_EMOJI[expense.category ?? ''] ?? ''}
          </span>
          <div className="min-w-0 flex-1">
            <p className="truncate font-medium text-foreground">{expense.description}</p>
            <p className="flex flex-wrap items-center gap-2 text-xs text-muted-foreground">
              <span className="rounded-full border border-border px-2 py-0.5">{expense.category}</span>
              <span>{formatDateSafe(expenseDay(expense))}</span>
              {expense.location && <span>{expense.location}</span>}
            </p>
          </div>
          <span className="font-semibold text-foreground">{formatCurrency(toDecimal(expense.amount), 'GBP')}</span>
          {canEdit && (
            <div className="flex items-center">
              <Button size="icon" variant="ghost" title="Allocate to budget line" aria-label="Allocate to budget line" onClick={() => onAllocate(expense)}>
                <Link2 className="h-4 w-4" />
              </Button>
              <Button size="icon" variant="ghost" aria-label="Edit expense" onClick={() => onEdit(expense)}>
                <Pencil className="h-4 w-4" />
              </Button>
              <Button size="icon" variant="ghost" aria-label="Delete expense" onClick={() => void remove(expense)}>
                <Trash2 className="h-4 w-4" />
              </Button>
            </div>
          )}
        </li>
      ))}
    </ul>
  );
}
