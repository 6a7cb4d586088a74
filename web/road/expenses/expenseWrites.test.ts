import { describe, expect, it } from 'vitest';
import type { AllocationRecord } from '../../budget/model/records';
import { deleteExpenseWithAllocations, replaceAllocation, type AllocationStore } from './expenseWrites';

function allocationTable(rows: Array<Partial<AllocationRecord>>, failOn: { create?: boolean } = {}) {
  const table = new Map(rows.map((row, i) => [row.id ?? `a${i}`, { id: `a${i}`, ...row } as AllocationRecord]));
  let next = rows.length;
  const store: AllocationStore = {
    filter: async ({ expense_id }) => [...table.values()].filter((row) => row.expense_id === expense_id),
    async create(record) {
      if (failOn.create) throw new Error('offline');
      const row = { ...record, id: `a${next++}` } as AllocationRecord;
      table.set(row.id, row);
      return row;
    },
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

describe('re-allocating an expense', () => {
  it.each<[string, boolean, string[]]>([
    ['the new allocation replaces the old ones', false, ['line-new']],
    ['a failed create keeps the old allocation', true, ['line-old']],
  ])('%s', async (_name, failCreate, lines) => {
    const { table, store } = allocationTable([{ id: 'a0', expense_id: 'e1', budget_line_id: 'line-old' }], { create: failCreate });
    await replaceAllocation('e1', { budget_line_id: 'line-new', allocated_amount: 12 }, store).catch(() => undefined);
    expect([...table.values()].filter((row) => row.expense_id === 'e1').map((row) => row.budget_line_id)).toEqual(lines);
  });
});
