// The budget lines an expense may be spread over, whatever their scenario: salaries, accommodation by day,
// the other lines, then bus and trucking by day; each with what it was budgeted and what it has cost so far.
import type { LineType } from '../../budget/model/categories';
import type { AccommodationLine, BudgetItemLine, BusExpenseLine, SalaryLine } from '../../budget/model/records';

export type LineEntity = 'SalaryLineItem' | 'AccommodationLineItem' | 'BudgetLineItem' | 'BusExpenseLineItem';

export interface AllocationLine {
  /** `type` + ":" + id, unique among the choices. */
  key: string;
  type: LineType;
  entity: LineEntity;
  id: string;
  label: string;
  budgeted: number | null | undefined;
  actual: number | null | undefined;
}

export interface TourLines {
  salaries: readonly SalaryLine[];
  accommodations: readonly AccommodationLine[];
  budgetItems: readonly BudgetItemLine[];
  busExpenses: readonly BusExpenseLine[];
}

export const ENTITY_OF_LINE_TYPE: Readonly<Record<LineType, LineEntity>> = {
  salary: 'SalaryLineItem',
  accommodation: 'AccommodationLineItem',
  budget_line_item: 'BudgetLineItem',
  bus_expense: 'BusExpenseLineItem',
};

const byDay = <L extends { date?: string | null }>(lines: readonly L[]) => [...lines].sort((a, b) => String(a.date ?? '').localeCompare(String(b.date ?? '')));
const dated = (label: string, date: string | null | undefined) => (date ? `${label} - ${date}` : label);

function choice(type: LineType, line: { id: string; total_cost?: number | null; actual_amount?: number | null }, label: string): AllocationLine {
  return { key: `${type}:${line.id}`, type, entity: ENTITY_OF_LINE_TYPE[type], id: line.id, label, budgeted: line.total_cost, actual: line.actual_amount };
}

export function allocationLines(lines: TourLines): AllocationLine[] {
  return [
    ...lines.salaries.map((l) => choice('salary', l, `${l.crew_name ?? ''} (Salary)`)),
    ...byDay(lines.accommodations).map((l) => choice('accommodation', l, dated(l.location || 'Accommodation', l.date))),
    ...lines.budgetItems.map((l) => choice('budget_line_item', l, `${l.description ?? ''} (${l.category ?? ''})`)),
    ...byDay(lines.busExpenses).map((l) => choice('bus_expense', l, l.expense_type ? dated(l.expense_type, l.date) : 'Bus Expense')),
  ];
}
