// Deleting an expense from the road dashboard: its allocations go with it, the budget lines stay.
import type { AllocationRecord } from '../../budget/model/records';

export interface AllocationStore {
  filter(query: { expense_id: string }): Promise<AllocationRecord[]>;
  delete(id: string): Promise<void>;
}

export interface ExpenseStore {
  delete(id: string): Promise<void>;
}

/** Deletes every allocation of the expense (side by side; one failure stops none of the others), then it. */
export async function deleteExpenseWithAllocations(expenseId: string, expenses: ExpenseStore, allocations: AllocationStore): Promise<void> {
  const rows = await allocations.filter({ expense_id: expenseId });
  const outcomes = await Promise.allSettled(rows.map((row) => allocations.delete(row.id)));
  for (const outcome of outcomes) {
    if (outcome.status === 'rejected') console.warn('[OnTheRoadDashboard] allocation not deleted:', String(outcome.reason));
  }
  await expenses.delete(expenseId);
}
