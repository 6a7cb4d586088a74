// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { Decimal } from '../../budget/money';
import type { AccommodationLine, AllocationRecord, BudgetItemLine, BusExpenseLine, SalaryLine } from '../../budget/model/records';
import { allocationLines, type AllocationLine } from './allocationLines';
import { confirmAllocations, type AllocationStores } from './allocationWrites';

describe('the lines an expense may be allocated to', () => {
  it('lists salaries, accommodation by day, other lines, then bus lines by day, whatever their scenario', () => {
    const lines = allocationLines({
      salaries: [{ id: 's1', crew_name: 'Sam', scenario_id: 'b' }] as SalaryLine[],
      accommodations: [
        { id: 'a2', location: 'Leeds', date: '2026-07-02' },
        { id: 'a1', location: '', date: '2026-07-01' },
      ] as AccommodationLine[],
      budgetItems: [{ id: 'o1', description: 'Taxi', category: 'misc_expenses' }] as BudgetItemLine[],
      busExpenses: [
        { id: 'b2', expense_type: 'diesel', date: '2026-07-03' },
        { id: 'b1', expense_type: null, date: '2026-07-01' },
      ] as BusExpenseLine[],
    });
    expect(lines.map((l) => [l.key, l.label])).toEqual([
      ['salary:s1', 'Sam (Salary)'],
      ['accommodation:a1', 'Accommodation - 2026-07-01'],
      ['accommodation:a2', 'Leeds - 2026-07-02'],
      ['budget_line_item:o1', 'Taxi (misc_expenses)'],
      ['bus_expense:b1', 'Bus Expense'],
      ['bus_expense:b2', 'diesel - 2026-07-03'],
    ]);
  });
});

/** The allocation table and the lines' running actuals, in memory; `failCreateAt` makes the n-th create fail. */
function fakeStores(allocations: Partial<AllocationRecord>[], actuals: Record<string, number | null>, failCreateAt = 0) {
  const rows = new Map(allocations.map((row) => [row.id as string, row as AllocationRecord]));
  let created = 0;
  const stores: AllocationStores = {
    allocations: {
      filter: async ({ expense_id }) => [...rows.values()].filter((r) => r.expense_id === expense_id),
      create: async (row) => {
        created += 1;
        if (created === failCreateAt) throw new Error('network gone');
        const stored = { ...row, id: `new${created}` } as AllocationRecord;
        rows.set(stored.id, stored);
        return stored;
      },
      delete: async (id) => void rows.delete(id),
    },
    line: () => ({
      get: async (id) => (id in actuals ? { actual_amount: actuals[id] } : null),
      update: async (id, { actual_amount }) => void (actuals[id] = actual_amount),
    }),
  };
  const allocated = () => [...rows.values()].map((r) => [r.budget_line_id, r.allocated_amount]);
  return { stores, rows, allocated };
}

const line = (id: string): AllocationLine => ({ key: `budget_line_item:${id}`, type: 'budget_line_item', entity: 'BudgetLineItem', id, label: id, budgeted: 0, actual: 0 });
const expense = { id: 'e1', tour_id: 't1' };
const split = [
  { line: line('taxi'), amount: Decimal.from('10.10') },
  { line: line('fuel'), amount: Decimal.from('20.20') },
];

describe('confirming an allocation', () => {
  it('writes each part and raises its line\'s actual from what it was', async () => {
    const actuals = { taxi: 5, fuel: null };
    const { stores, rows } = fakeStores([], actuals);
    await confirmAllocations(expense, split, stores);
    expect([...rows.values()].map(({ expense_id, tour_id, budget_line_type, budget_line_id, allocated_amount }) => ({ expense_id, tour_id, budget_line_type, budget_line_id, allocated_amount }))).toEqual([
      { expense_id: 'e1', tour_id: 't1', budget_line_type: 'budget_line_item', budget_line_id: 'taxi', allocated_amount: 10.1 },
      { expense_id: 'e1', tour_id: 't1', budget_line_type: 'budget_line_item', budget_line_id: 'fuel', allocated_amount: 20.2 },
    ]);
    expect(actuals).toEqual({ taxi: 15.1, fuel: 20.2 });
  });

  it('replaces the expense\'s earlier allocation and lowers that line; other expenses keep theirs', async () => {
    const actuals = { taxi: 0, fuel: 0, hotel: 30.3 };
    const { stores, allocated } = fakeStores(
      [
        { id: 'old', expense_id: 'e1', budget_line_type: 'budget_line_item', budget_line_id: 'hotel', allocated_amount: 30.3 },
        { id: 'other', expense_id: 'e2', budget_line_type: 'budget_line_item', budget_line_id: 'hotel', allocated_amount: 7 },
      ],
      actuals,
    );
    await confirmAllocations(expense, split, stores);
    expect(allocated()).toEqual([['hotel', 7], ['taxi', 10.1], ['fuel', 20.2]]);
    expect(actuals).toEqual({ taxi: 10.1, fuel: 20.2, hotel: 0 });
  });

  it('a failure part-way keeps the earlier allocation; confirming again leaves exactly the new split', async () => {
    const actuals = { taxi: 0, fuel: 0, hotel: 30.3 };
    const { stores, allocated } = fakeStores([{ id: 'old', expense_id: 'e1', budget_line_type: 'budget_line_item', budget_line_id: 'hotel', allocated_amount: 30.3 }], actuals, 2);
    await expect(confirmAllocations(expense, split, stores)).rejects.toThrow('network gone');
    expect(allocated()).toEqual([['hotel', 30.3], ['taxi', 10.1]]);
    await confirmAllocations(expense, split, stores);
    expect(allocated()).toEqual([['taxi', 10.1], ['fuel', 20.2]]);
    expect(actuals).toEqual({ taxi: 10.1, fuel: 20.2, hotel: 0 });
  });
});
