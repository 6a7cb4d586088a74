// The money figures of a tour on the budgeting list: the chosen scenario's costs against its net income,
// the projected result after management commission, and the live result, all from the budget model.
import { type Decimal, type DecimalInput, toDecimal } from '../../budget/money';
import { projectedOf, type SummaryFigures } from '../../budget/model/profit';

export interface CardTourFields {
  expected_income_gbp?: number | null;
  expected_tax_rate?: number | null;
  expected_commission_rate?: number | null;
}

export interface CardInputs {
  tour: CardTourFields;
  /** Whether the tour has income records at all (in any scenario); without any it projects from its expected fees. */
  hasIncome: boolean;
  /** The chosen scenario's figures from the budget model (`scenarioMoney`). */
  model: SummaryFigures;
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

/**
 * The card's figures: the budget model's, so that the card says what the budget page says for the same
 * scenario. A tour without income records projects from its expected fees instead.
 */
export function tourCardFigures({ tour, hasIncome, model, pct }: CardInputs): CardFigures {
  const costs = model.totalExpenses;
  const planned = hasIncome;
  const netIncome = planned ? model.income.projectedNet : expectedNetIncome(tour);
  const { result, commission, projected } = planned
    ? { result: model.potential.gross, commission: model.potential.commission, projected: model.potential.profit }
    : projectedOf(netIncome, costs, pct);
  return { costs, netIncome, result, commission, projected, incomeShown: model.income.projectedNet, spent: model.actualSpent, live: model.live.profit };
}
