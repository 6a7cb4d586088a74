// The actual cost of a line: a manual override when one is set, else what is allocated to it plus its signed
// adjustments. Only allocations whose expense still exists are passed in.
import { Decimal, sumDecimals, toDecimal } from '../money';
import type { LineType } from './categories';
import type { AdjustmentRecord, AllocationRecord, ManualActualRecord } from './records';

export interface ActualSources {
  manualActuals: readonly ManualActualRecord[];
  allocations: readonly AllocationRecord[];
  adjustments: readonly AdjustmentRecord[];
}

export interface LineActualParts {
  actual: Decimal;
  allocated: Decimal;
  adjustmentSum: Decimal;
  adjustments: AdjustmentRecord[];
  manual: ManualActualRecord | null;
}

export function lineActualParts(lineType: LineType, lineId: string, sources: ActualSources): LineActualParts {
  const allocated = sumDecimals(
    sources.allocations
      .filter((a) => a.budget_line_type === lineType && a.budget_line_id === lineId)
      .map((a) => toDecimal(a.allocated_amount)),
  );
  const adjustments = sources.adjustments.filter((a) => a.line_type === lineType && a.line_item_id === lineId);
  const adjustmentSum = sumDecimals(adjustments.map((a) => toDecimal(a.amount)));
  const manual =
    sources.manualActuals.find(
      (m) => m.line_type === lineType && m.line_item_id === lineId && m.amount !== null && m.amount !== undefined,
    ) ?? null;
  const actual = manual ? toDecimal(manual.amount) : allocated.add(adjustmentSum);
  return { actual, allocated, adjustmentSum, adjustments, manual };
}

export function lineActual(lineType: LineType, lineId: string, sources: ActualSources): Decimal {
  return lineActualParts(lineType, lineId, sources).actual;
}

/** Allocations whose expense is still among the tour's expenses. */
export function liveAllocations(allocations: readonly AllocationRecord[], expenseIds: ReadonlySet<string>): AllocationRecord[] {
  return allocations.filter((a) => typeof a.expense_id === 'string' && expenseIds.has(a.expense_id));
}

