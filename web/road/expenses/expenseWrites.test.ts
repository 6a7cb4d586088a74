// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { AllocationRecord } from '../../budget/model/records';
import { deleteExpenseWithAllocations, type AllocationStore } from './expenseWrites';

function allocationTable(rows: Array<Partial<AllocationRecord>>) {
  const table = new Map(rows.map((row, i) => [row.id ?? `a${i}`, { id: `a${i}`, ...row } as AllocationRecord]));
  const store: AllocationStore = {
    filter: async ({ expense_id }) => [...table.values()].filter((row) => row.expense_id === expense_id),
    delete: async (id) => void table.delete(id),
  };
  return { table, store };
}

describe('deleting an expense', () => {
  it('removes its two allocations and itself; other rows stay', async () => {
    const { table, store } = allocationTable([
      { id: 'a0', expense_id: 'e1', budget_line_id: 'line-1' },
      { id: 'a1', expense_id: 'e1', budget_line_id: 'line-2' },
      { id: 'a2', expense_id: 'e2', budget_line_id: 'line-1' },
    ]);
    const expenses = new Set(['e1', 'e2']);
    await deleteExpenseWithAllocations('e1', { delete: async (id) => void expenses.delete(id) }, store);
    expect([...table.keys()]).toEqual(['a2']);
    expect([...expenses]).toEqual(['e2']);
  });
});
