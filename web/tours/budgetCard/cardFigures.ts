// The money figures of a tour on the budgeting list: the chosen scenario's costs against the tour's net
// income, the projected result after management commission, and the live result of income against spending.
// Costs, income shown and spent are the tour detail page's figures; the projected result is the budget
// model's `projectedOf`.
import { type Decimal, type DecimalInput, sumDecimals, toDecimal } from '../../budget/money';
import { projectedOf } from '../../budget/model/profit';
import type { ScenarioLines } from '../../budget/model/totals';
import { financeFigures } from '../finance/financeFigures';

export interface CardTourFields {
  expected_income_gbp?: number | null;
  expected_tax_rate?: number | null;
  expected_commission_rate?: number | null;
}

type IncomeLike = { amount?: unknown; amount_gbp?: unknown; net_income_gbp?: unknown };

export interface CardInputs {
  tour: CardTourFields;
  lines: ScenarioLines;
  incomes: readonly IncomeLike[];
  expenses: readonly { amount?: unknown }[];
  /** The management commission percent of the chosen scenario (`budgetSettings`). */
  pct: DecimalInput;
}

export interface CardFigures {
  costs: Decimal;
  netIncome: Decimal;
  result: Decimal;
  commission: Decimal;
  projected: Decimal;
  incomeShown: Decimal;
  spent: Decimal;
  live: Decimal;
}

/** What the tour expects to keep of its fees when it has no income records: expected − tax − commission. */
export function expectedNetIncome(tour: CardTourFields): Decimal {
  const expected = toDecimal(tour.expected_income_gbp);
  const afterTax = expected.sub(expected.percent(toDecimal(tour.expected_tax_rate)));
  return afterTax.sub(afterTax.percent(toDecimal(tour.expected_commission_rate)));
}

export function tourCardFigures({ tour, lines, incomes, expenses, pct }: CardInputs): CardFigures {
  const finance = financeFigures({
    salaries: lines.salaries,
    accommodations: lines.accommodations,
    busExpenses: lines.busExpenses,
    otherLines: lines.budgetItems,
    expenses,
    incomes,
    commissionPercent: pct,
  });
  const netIncome = incomes.length > 0 ? sumDecimals(incomes.map((i) => toDecimal(i.net_income_gbp as DecimalInput))) : expectedNetIncome(tour);
  const { result, commission, projected } = projectedOf(netIncome, finance.totalBudget, pct);
  return {
    costs: finance.totalBudget,
    netIncome,
    result,
    commission,
    projected,
    incomeShown: finance.netIncome,
    spent: finance.spent,
    live: finance.netIncome.sub(finance.spent),
  };
}
