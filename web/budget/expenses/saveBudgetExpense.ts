// The budget page's handling of an expense the dialog saved: the expense is written; with "Create a new
// budget line" a line of its category is made for it and the expense allocated to that line; otherwise the
// caller opens the allocation dialog when asked to.
import type { QueryClient } from '@tanstack/react-query';
import { appClient } from '../../app/wiring/appClient';
import { formatAmount } from '../money';
import type { ExpenseRecord } from '../model/records';
import { LIST_KEYS } from '../page/budgetQueries';
import { newLineForExpense, newLineName, replaceExpenseAllocation, type AllocationChoice } from './expenseAllocations';
import type { ExpenseSubmission } from './expenseForm';

export type SavedExpense = ExpenseRecord;

export interface SaveOutcome {
  expense: SavedExpense;
  /** The alert to show once a new line was made and allocated. */
  message: string | null;
  /** Whether the allocation dialog should open for the saved expense. */
  allocateNext: boolean;
}

const BUDGET_LIST_KEYS = [LIST_KEYS.SalaryLineItem, LIST_KEYS.AccommodationLineItem, LIST_KEYS.BusExpenseLineItem, LIST_KEYS.BudgetLineItem, LIST_KEYS.BudgetAllocation, LIST_KEYS.Expense];

export async function refreshBudgetLists(queryClient: QueryClient, tourId: string): Promise<void> {
  await Promise.all(BUDGET_LIST_KEYS.map((key) => queryClient.invalidateQueries({ queryKey: [key, tourId] })));
}

export async function saveBudgetExpense(submission: ExpenseSubmission, tourId: string, pageScenarioId: string | null, queryClient: QueryClient): Promise<SaveOutcome> {
  const { id, ...fields } = submission.expense;
  const api = appClient.entities.Expense;
  const expense = (id ? await api.update(id, fields) : await api.create({ ...fields, tour_id: tourId })) as SavedExpense;
  await queryClient.invalidateQueries({ queryKey: [LIST_KEYS.Expense, tourId] });

  if (submission.newLineCategory) {
    const name = newLineName(expense);
    const amount = Number(expense.amount ?? 0);
    const plan = newLineForExpense(submission.newLineCategory, name, amount, tourId, submission.scenarioId || pageScenarioId);
    const line = (await (appClient.entities[plan.entity] as unknown as { create(r: Record<string, unknown>): Promise<{ id: string }> }).create(plan.record)) as { id: string };
    const allocated = submission.allocationAmount ?? amount;
    await replaceExpenseAllocation({ tour_id: tourId, expense_id: expense.id, budget_line_type: plan.lineType, budget_line_id: line.id, allocated_amount: allocated });
    await refreshBudgetLists(queryClient, tourId);
    return {
      expense,
      message: `✅ Created ${submission.newLineCategory} line "${name}" and allocated £${formatAmount(allocated, { grouping: false })}`,
      allocateNext: false,
    };
  }
  return { expense, message: null, allocateNext: submission.allocateAfterSave };
}

/** The allocation dialog's choice, written as the expense's allocation; answers the alert to show. */
export async function allocateChosenLine(choice: AllocationChoice, queryClient: QueryClient): Promise<string> {
  try {
    await replaceExpenseAllocation(choice);
    await refreshBudgetLists(queryClient, choice.tour_id);
    return '✅ Expense allocated to budget line';
  } catch (error) {
    return 'Failed to allocate expense: ' + (error instanceof Error ? error.message : String(error));
  }
}
