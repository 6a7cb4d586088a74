// Writing an expense from the budget page: the expense itself, the line a "Create a new budget line" makes
// for it, and its allocation. An expense's allocation is replaced by creating the new row first and only then
// deleting the earlier ones, so a failure never leaves the expense counted nowhere (or twice on a retry).
import { appClient } from '../../app/wiring/appClient';
import { BUDGET_CATEGORIES } from '../model/categories';
import type { AllocationRecord } from '../model/records';
import { storedScenarioId } from '../model/scenarioLines';

export type NewLineEntity = 'SalaryLineItem' | 'AccommodationLineItem' | 'BusExpenseLineItem' | 'BudgetLineItem';

export interface NewLinePlan {
  entity: NewLineEntity;
  lineType: string;
  record: Record<string, unknown>;
}

/** The name a line made from an expense gets: its description, else its merchant, else "New Budget Line". */
export function newLineName(expense: { description?: unknown; vendor?: unknown; name?: unknown }): string {
  for (const value of [expense.description, expense.vendor, expense.name]) if (typeof value === 'string' && value.trim()) return value.trim();
  return 'New Budget Line';
}

/** The line of `category` that costs `amount`, in the given scenario, noted as made from the expense. */
export function newLineForExpense(category: string, name: string, amount: number, tourId: string, scenarioId: string | null): NewLinePlan {
  const common = { tour_id: tourId, scenario_id: storedScenarioId(scenarioId), notes: 'Auto-created from expense: ' + name, total_cost: amount };
  const lineType = BUDGET_CATEGORIES.find((c) => c.key === category)?.lineType ?? 'budget_line_item';
  switch (category) {
    case 'accommodation':
      return { entity: 'AccommodationLineItem', lineType, record: { ...common, hotel_name: name, location: '', number_of_rooms: 1, rate_per_room: amount } };
    case 'bus_expenses':
      return { entity: 'BusExpenseLineItem', lineType, record: { ...common, expense_type: 'other', description: name } };
    case 'salaries':
      return { entity: 'SalaryLineItem', lineType, record: { ...common, crew_name: name, role: 'Other', daily_rate: amount, number_of_days: 1 } };
    default:
      return { entity: 'BudgetLineItem', lineType, record: { ...common, category, description: name, quantity: 1, unit_cost: amount } };
  }
}

export interface AllocationChoice {
  tour_id: string;
  expense_id: string;
  budget_line_type: string;
  budget_line_id: string;
  allocated_amount: number;
}

/**
 * Makes `choice` the expense's only allocation: the new row is created first, then every earlier row of the
 * expense is deleted. A failed delete is logged and leaves that row (the expense then counts on both lines
 * until it is allocated again), never an expense with no allocation.
 */
export async function replaceExpenseAllocation(choice: AllocationChoice): Promise<AllocationRecord> {
  const api = appClient.entities.BudgetAllocation;
  const earlier = (await api.filter({ expense_id: choice.expense_id })) as AllocationRecord[];
  const created = (await api.create({ ...choice })) as AllocationRecord;
  for (const row of earlier) {
    if (row.id === created.id) continue;
    try {
      await api.delete(row.id);
    } catch (error) {
      console.warn('[Expenses] Could not clear prior allocations before re-allocating:', error instanceof Error ? error.message : String(error));
    }
  }
  return created;
}
