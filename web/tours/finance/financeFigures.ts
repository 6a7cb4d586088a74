// The tour detail page's money figures: the six tiles under the header and the "Budget Summary" rows, for
// the chosen scenario's lines (`linesOfScenario`) and all of the tour's expenses and income.
import { type Decimal, formatCurrency, sumDecimals, toDecimal, type DecimalInput } from '../../budget/money';
import type { ActualSources } from '../../budget/model/lineActual';
import { projectedOf, type SummaryFigures } from '../../budget/model/profit';
import { categoryFigures, type ScenarioLines } from '../../budget/model/totals';

type Line = { total_cost?: unknown; category?: unknown };
type Amounted = { amount?: unknown; category?: unknown };
type IncomeLike = { amount?: unknown; amount_gbp?: unknown; withholding_tax_amount_gbp?: unknown; net_income_gbp?: unknown; actual_received_gbp?: unknown };

export interface FinanceInputs {
  salaries: readonly Line[];
  accommodations: readonly Line[];
  busExpenses: readonly Line[];
  otherLines: readonly Line[];
  expenses: readonly Amounted[];
  incomes: readonly IncomeLike[];
  /** The tour's `management_commission_percent`. */
  commissionPercent: unknown;
}

const figure = (value: unknown) => toDecimal(value as DecimalInput);
const firstOf = (...values: unknown[]) => values.find((v) => v !== null && v !== undefined && v !== '');
const totalOf = (lines: readonly Line[]) => sumDecimals(lines.map((line) => figure(line.total_cost)));

export interface FinanceFigures {
  salaries: Decimal;
  accommodation: Decimal;
  bus: Decimal;
  other: Decimal;
  totalBudget: Decimal;
  spent: Decimal;
  grossIncome: Decimal;
  taxWithheld: Decimal;
  netIncome: Decimal;
  projectedResult: Decimal;
  commission: Decimal;
  /** The scenario's live P/L of the budget model (what the budget page shows), when the caller has it. */
  liveResult: Decimal;
  /** Per category key, the actual of the budget model; absent: the expenses of that category. */
  categoryActual?: Readonly<Record<string, Decimal>>;
}

/**
 * The figures the budget model gives for a scenario (`scenarioMoney`), in the shape the tour detail page
 * shows: with it, the page's totals, spend, income and results are the budget page's own.
 */
export interface ModelFigures {
  totalBudget: Decimal;
  spent: Decimal;
  grossIncome: Decimal;
  netIncome: Decimal;
  projectedResult: Decimal;
  commission: Decimal;
  liveResult: Decimal;
  /** The actual spent per category key, from the lines' actuals. */
  categoryActual: Readonly<Record<string, Decimal>>;
}

const SUMMARY_KEYS = ['salaries', 'per_diems', 'accommodation', 'airfares_ground_transport', 'bus_expenses', 'production_expenses', 'production_rehearsal_expenses', 'misc_expenses'];

/** The actual of each category shown on the summary table, as the budget page's Summary works it out. */
export function categoryActuals(lines: ScenarioLines, sources: ActualSources): Record<string, Decimal> {
  return Object.fromEntries(SUMMARY_KEYS.map((key) => [key, categoryFigures(lines, key, sources).actual]));
}

export function modelFigures(f: SummaryFigures, categoryActual: Readonly<Record<string, Decimal>>): ModelFigures {
  return {
    totalBudget: f.totalExpenses,
    spent: f.actualSpent,
    grossIncome: f.income.guaranteedGross.add(f.income.potentialGross),
    netIncome: f.income.projectedNet,
    projectedResult: f.potential.gross,
    commission: f.potential.commission,
    liveResult: f.live.profit,
    categoryActual,
  };
}

export function financeFigures(inputs: FinanceInputs, model?: ModelFigures): FinanceFigures {
  const salaries = totalOf(inputs.salaries);
  const accommodation = totalOf(inputs.accommodations);
  const bus = totalOf(inputs.busExpenses);
  const other = totalOf(inputs.otherLines);
  const totalBudget = salaries.add(accommodation).add(bus).add(other);
  const spent = sumDecimals(inputs.expenses.map((e) => figure(e.amount)));
  const grossIncome = sumDecimals(inputs.incomes.map((i) => figure(firstOf(i.amount_gbp, i.amount))));
  const taxWithheld = sumDecimals(inputs.incomes.map((i) => figure(i.withholding_tax_amount_gbp)));
  const netIncome = sumDecimals(inputs.incomes.map((i) => figure(firstOf(i.net_income_gbp, i.amount_gbp, i.amount))));
  const projected = projectedOf(sumDecimals(inputs.incomes.map((i) => figure(i.net_income_gbp))), totalBudget, figure(inputs.commissionPercent));
  const own = {
    salaries, accommodation, bus, other, totalBudget, spent, grossIncome, taxWithheld, netIncome,
    projectedResult: projected.result, commission: projected.commission, liveResult: netIncome.sub(spent),
  };
  return model ? { ...own, ...model } : own;
}

const pounds = (value: Decimal) => formatCurrency(value.roundCents(), 'GBP');

export interface FinanceTile {
  label: string;
  value: string;
  tone?: 'good' | 'bad';
}

export function financeTiles(f: FinanceFigures): FinanceTile[] {
  const projected = f.projectedResult.sub(f.commission);
  return [
    { label: 'Gross Income (GBP)', value: pounds(f.grossIncome) },
    { label: 'Tax Withheld', value: pounds(f.taxWithheld) },
    { label: 'Net Income', value: pounds(f.netIncome) },
    { label: 'Expenses', value: pounds(f.spent) },
    { label: `Live ${f.liveResult.isNegative() ? 'Loss' : 'Profit'}`, value: pounds(f.liveResult.abs()), tone: f.liveResult.isNegative() ? 'bad' : 'good' },
    { label: `Projected ${projected.isNegative() ? 'Loss' : 'Profit'}`, value: pounds(projected.abs()), tone: projected.isNegative() ? 'bad' : 'good' },
  ];
}

export interface SummaryRow {
  label: string;
  budgeted: string;
  actual: string;
  variance: string;
  good: boolean;
  kind: 'row' | 'total' | 'result' | 'commission' | 'net';
}

const SUMMARY_CATEGORIES: ReadonlyArray<[string, string]> = [
  ['Per Diems', 'per_diems'],
  ['Accommodation', 'accommodation'],
  ['Airfares & Transport', 'airfares_ground_transport'],
  ['Bus and Trucking Expenses', 'bus_expenses'],
  ['Production', 'production_expenses'],
  ['Rehearsal', 'production_rehearsal_expenses'],
  ['Misc', 'misc_expenses'],
];

/** The "Budget Summary" table, top to bottom. */
export function budgetSummaryRows(inputs: FinanceInputs, f: FinanceFigures = financeFigures(inputs)): SummaryRow[] {
  const spentOn = (key: string) => f.categoryActual?.[key] ?? sumDecimals(inputs.expenses.filter((e) => e.category === key).map((e) => figure(e.amount)));
  const costRow = (label: string, budgeted: Decimal, actual: Decimal): SummaryRow => ({
    label, budgeted: pounds(budgeted), actual: pounds(actual), variance: pounds(budgeted.sub(actual).abs()), good: budgeted.compare(actual) >= 0, kind: 'row',
  });
  const netBudgeted = sumDecimals(inputs.incomes.map((i) => figure(i.net_income_gbp)));
  const received = sumDecimals(inputs.incomes.map((i) => figure(i.actual_received_gbp)));
  const rows: SummaryRow[] = [
    { label: 'Net Show Income', budgeted: pounds(netBudgeted), actual: pounds(received), variance: pounds(received.sub(netBudgeted).abs()), good: received.compare(netBudgeted) >= 0, kind: 'row' },
    costRow('Salaries', f.salaries, spentOn('salaries')),
    ...SUMMARY_CATEGORIES.map(([label, key]) => {
      const budgeted = key === 'accommodation' ? f.accommodation : key === 'bus_expenses' ? f.bus : totalOf(inputs.otherLines.filter((line) => line.category === key));
      return costRow(label, budgeted, spentOn(key));
    }),
    { ...costRow('TOTAL EXPENSES', f.totalBudget, f.spent), variance: pounds(f.totalBudget.sub(f.spent)), kind: 'total' },
  ];
  const result = pounds(f.projectedResult);
  rows.push({ label: 'PROJECTED PROFIT/LOSS (before mgmt commission)', budgeted: result, actual: result, variance: result, good: !f.projectedResult.isNegative(), kind: 'result' });
  if (f.projectedResult.isPositive()) {
    const commission = `-${pounds(f.commission)}`;
    rows.push({ label: 'Management Commission', budgeted: commission, actual: commission, variance: commission, good: true, kind: 'commission' });
    const net = pounds(f.projectedResult.sub(f.commission));
    rows.push({ label: 'NET PROJECTED PROFIT', budgeted: net, actual: net, variance: net, good: true, kind: 'net' });
  } else {
    const loss = pounds(f.projectedResult.abs());
    rows.push({ label: 'NET PROJECTED LOSS', budgeted: loss, actual: loss, variance: loss, good: false, kind: 'net' });
  }
  return rows;
}

export const COMMISSION_CHOICES = [0, 10, 15, 20, 25] as const;
