// The road dashboard's expense writes that touch more than one record: deleting an expense with its
// allocations, and giving an expense a new allocation in place of its old ones.
import type { AllocationRecord } from '../../budget/model/records';

export interface AllocationStore {
  filter(query: { expense_id: string }): Promise<AllocationRecord[]>;
  create(record: Partial<AllocationRecord>): Promise<AllocationRecord>;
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

/**
 * The expense's allocation becomes `allocation`. The new row is created first and the others deleted after,
 * so a failure at any step leaves the expense allocated (twice at worst, never not at all).
 */
export async function replaceAllocation(
  expenseId: string,
  allocation: Omit<Partial<AllocationRecord>, 'expense_id'>,
  allocations: AllocationStore,
): Promise<AllocationRecord> {
  const created = await allocations.create({ ...allocation, expense_id: expenseId });
  const earlier = (await allocations.filter({ expense_id: expenseId })).filter((row) => row.id !== created.id);
  for (const row of earlier) {
    try {
      await allocations.delete(row.id);
    } catch (error) {
      console.warn('[OnTheRoadDashboard] Could not clear prior allocations after re-allocating:', error instanceof Error ? error.message : String(error));
    }
  }
  return created;
}
