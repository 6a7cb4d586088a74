// The tour detail page's money figures: the six tiles under the header and the "Budget Summary" rows, for
// the chosen scenario's lines (`linesOfScenario`) and all of the tour's expenses and income.
import { type Decimal, formatCurrency, sumDecimals, toDecimal, type DecimalInput } from '../../budget/money';
import { projectedOf } from '../../budget/model/profit';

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
}

export function financeFigures(inputs: FinanceInputs, liveProfit?: Decimal): FinanceFigures {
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
  return {
    salaries, accommodation, bus, other, totalBudget, spent, grossIncome, taxWithheld, netIncome,
    projectedResult: projected.result, commission: projected.commission, liveResult: liveProfit ?? netIncome.sub(spent),
  };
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
  const spentOn = (key: string) => sumDecimals(inputs.expenses.filter((e) => e.category === key).map((e) => figure(e.amount)));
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
