// Totals of a scenario's lines: per category (budgeted and actual), the subtotal, contingency, total expenses,
// actual spent and the budget per day.
import { Decimal, type DecimalInput, moneyQuotient, sumDecimals, toDecimal } from '../money';
import { BUDGET_CATEGORIES, type LineType } from './categories';
import { type ActualSources, lineActual } from './lineActual';
import type { AccommodationLine, BudgetItemLine, BusExpenseLine, SalaryLine } from './records';

export interface ScenarioLines {
  salaries: readonly SalaryLine[];
  accommodations: readonly AccommodationLine[];
  busExpenses: readonly BusExpenseLine[];
  budgetItems: readonly BudgetItemLine[];
}

export interface LineEntry {
  lineType: LineType;
  line: { id: string; total_cost?: number | null; payer_allocations?: unknown; payer_allocations_actual?: unknown };
}

/** Every line of a scenario with its line-type key. */
export function allLines(lines: ScenarioLines): LineEntry[] {
  return [
    ...lines.salaries.map((line) => ({ lineType: 'salary' as const, line })),
    ...lines.accommodations.map((line) => ({ lineType: 'accommodation' as const, line })),
    ...lines.busExpenses.map((line) => ({ lineType: 'bus_expense' as const, line })),
    ...lines.budgetItems.map((line) => ({ lineType: 'budget_line_item' as const, line })),
  ];
}

/** The lines a category lists: the typed ones for salaries, accommodation and bus; budget items by key otherwise. */
export function linesOfCategory(lines: ScenarioLines, key: string): LineEntry[] {
  switch (key) {
    case 'salaries':
      return lines.salaries.map((line) => ({ lineType: 'salary', line }));
    case 'accommodation':
      return lines.accommodations.map((line) => ({ lineType: 'accommodation', line }));
    case 'bus_expenses':
      return lines.busExpenses.map((line) => ({ lineType: 'bus_expense', line }));
    default:
      return lines.budgetItems.filter((line) => line.category === key).map((line) => ({ lineType: 'budget_line_item', line }));
  }
}

export const budgetedOf = (entries: readonly LineEntry[]): Decimal => sumDecimals(entries.map((e) => toDecimal(e.line.total_cost)));

export const actualOf = (entries: readonly LineEntry[], sources: ActualSources): Decimal =>
  sumDecimals(entries.map((e) => lineActual(e.lineType, e.line.id, sources)));

export interface CategoryFigures {
  budgeted: Decimal;
  actual: Decimal;
  variance: Decimal;
}

export function categoryFigures(lines: ScenarioLines, key: string, sources: ActualSources): CategoryFigures {
  const entries = linesOfCategory(lines, key);
  const budgeted = budgetedOf(entries);
  const actual = actualOf(entries, sources);
  return { budgeted, actual, variance: budgeted.sub(actual) };
}

/** Salaries + accommodation + bus and trucking + every budget item, whatever its category. */
export function subtotalOf(lines: ScenarioLines): Decimal {
  return budgetedOf(allLines(lines));
}

export type ContingencyType = 'none' | 'percentage' | 'fixed';

export interface ContingencySetting {
  type: ContingencyType;
  value: Decimal;
}

export function contingencyTypeOf(value: unknown): ContingencyType {
  return value === 'percentage' || value === 'fixed' ? value : 'none';
}

export function contingencyAmount(subtotal: DecimalInput, setting: ContingencySetting): Decimal {
  if (!setting.value.isPositive()) return Decimal.ZERO;
  if (setting.type === 'percentage') return Decimal.from(subtotal).percent(setting.value);
  if (setting.type === 'fixed') return setting.value;
  return Decimal.ZERO;
}

export interface ScenarioTotals {
  subtotal: Decimal;
  contingency: Decimal;
  totalExpenses: Decimal;
  actualSpent: Decimal;
}

export function scenarioTotals(lines: ScenarioLines, setting: ContingencySetting, sources: ActualSources): ScenarioTotals {
  const subtotal = subtotalOf(lines);
  const contingency = contingencyAmount(subtotal, setting);
  return { subtotal, contingency, totalExpenses: subtotal.add(contingency), actualSpent: actualOf(allLines(lines), sources) };
}

/** Days of a tour (at least 1) and the budget per day, or null without both dates. */
export function budgetPerDay(totalExpenses: DecimalInput, startDate?: string | null, endDate?: string | null): { days: number; perDay: Decimal } | null {
  if (!startDate || !endDate) return null;
  const start = Date.parse(`${startDate.slice(0, 10)}T00:00:00Z`);
  const end = Date.parse(`${endDate.slice(0, 10)}T00:00:00Z`);
  if (!Number.isFinite(start) || !Number.isFinite(end)) return null;
  const days = Math.max(1, Math.round((end - start) / 86_400_000) + 1);
  return { days, perDay: moneyQuotient(totalExpenses, days) };
}

/** Built-in category keys in their order, then the custom ones. */
export function categoryKeysInOrder(customKeys: readonly string[]): string[] {
  return [...BUDGET_CATEGORIES.map((c) => c.key), ...customKeys];
}
