// Writing the allocation dialog's choice. Each new allocation is created and its line's running actual raised,
// one after another; only once all exist are the expense's earlier allocations deleted (and their lines'
// actuals lowered), so a failure part-way never leaves the expense counted nowhere. A retry after such a
// failure replaces the rows the failed attempt made as well.
import { Decimal, toDecimal, toStoredAmount, type DecimalInput } from '../../budget/money';
import type { AllocationRecord } from '../../budget/model/records';
import { ENTITY_OF_LINE_TYPE, type AllocationLine, type LineEntity } from './allocationLines';

export interface PendingAllocation {
  line: AllocationLine;
  amount: Decimal;
}

export interface AllocationStores {
  allocations: {
    filter(query: { expense_id: string }): Promise<AllocationRecord[]>;
    create(row: Partial<AllocationRecord>): Promise<AllocationRecord>;
    delete(id: string): Promise<void>;
  };
  line(entity: LineEntity): {
    get(id: string): Promise<{ actual_amount?: unknown } | null>;
    update(id: string, changes: { actual_amount: number }): Promise<unknown>;
  };
}

async function changeLineActual(stores: AllocationStores, entity: LineEntity, id: string, change: DecimalInput): Promise<void> {
  const line = await stores.line(entity).get(id);
  if (!line) return; // a line deleted meanwhile has no actual to keep
  await stores.line(entity).update(id, { actual_amount: toStoredAmount(toDecimal(line.actual_amount as DecimalInput).add(change)) });
}

export async function confirmAllocations(expense: { id: string; tour_id?: string | null }, pending: readonly PendingAllocation[], stores: AllocationStores): Promise<void> {
  const earlier = await stores.allocations.filter({ expense_id: expense.id });
  const made = new Set<string>();
  for (const { line, amount } of pending) {
    const row = await stores.allocations.create({
      expense_id: expense.id,
      tour_id: expense.tour_id ?? null,
      budget_line_type: line.type,
      budget_line_id: line.id,
      allocated_amount: toStoredAmount(amount),
    });
    made.add(row.id);
    await changeLineActual(stores, line.entity, line.id, amount);
  }
  for (const row of earlier) {
    if (made.has(row.id)) continue;
    try {
      await stores.allocations.delete(row.id);
      const type = row.budget_line_type ?? '';
      const entity = Object.hasOwn(ENTITY_OF_LINE_TYPE, type) ? ENTITY_OF_LINE_TYPE[type as keyof typeof ENTITY_OF_LINE_TYPE] : null;
      if (entity && row.budget_line_id) await changeLineActual(stores, entity, row.budget_line_id, toDecimal(row.allocated_amount).neg());
    } catch (error) {
      console.warn('[TourDetail] an earlier allocation was not replaced:', error instanceof Error ? error.message : String(error));
    }
  }
}
