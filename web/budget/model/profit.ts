// Profit figures of a scenario: the page header's guaranteed and actual P/L and the Summary's guaranteed,
// potential and live P/L, each after the management commission (never on a loss, never on what excluded
// funding covers).
import { Decimal, type DecimalInput, maxDecimal, sumDecimals, toDecimal } from '../money';
import { aggregatePayerSplit, fundingExcludedFromCommission } from '../../scenarios/budgetPayerSplit';
import type { ActualSources } from './lineActual';
import type { ExpenseRecord, FundingSourceRecord, IncomeRecord, ScenarioRecord } from './records';
import { type ContingencySetting, type ScenarioLines, allLines, actualOf, contingencyAmount, contingencyTypeOf, subtotalOf } from './totals';

type TourSettings = {
  management_commission_percent?: number | null;
  contingency_type?: string | null;
  contingency_value?: number | null;
  budget_notes?: string | null;
};

const isSet = (value: unknown): boolean => value !== null && value !== undefined && value !== '';

/** pct × base ÷ 100 when the base is above 0, else 0. */
export function commissionOn(base: DecimalInput, pct: DecimalInput): Decimal {
  const amount = Decimal.from(base);
  return amount.isPositive() ? amount.percent(pct) : Decimal.ZERO;
}

export interface ProfitFigure {
  gross: Decimal;
  base: Decimal;
  commission: Decimal;
  profit: Decimal;
}

function profitOf(gross: Decimal, excluded: Decimal, pct: DecimalInput): ProfitFigure {
  const base = gross.sub(excluded);
  const commission = commissionOn(base, pct);
  return { gross, base, commission, profit: gross.sub(commission) };
}

/** The header's commission: the scenario's when set, else the tour's, else 0. */
export function headerCommissionPct(scenario: ScenarioRecord | null, tour: TourSettings): Decimal {
  if (scenario && isSet(scenario.management_commission_pct)) return toDecimal(scenario.management_commission_pct);
  return toDecimal(tour.management_commission_percent);
}

/** The header's contingency: the scenario's type and value, falling back to the tour's when the scenario has none. */
export function headerContingency(scenario: ScenarioRecord | null, tour: TourSettings): ContingencySetting {
  const from = scenario && isSet(scenario.contingency_type) ? scenario : tour;
  return { type: contingencyTypeOf(from.contingency_type), value: toDecimal(from.contingency_value) };
}

/** The Summary's settings: the chosen scenario's (missing values as none/0), or the tour's without a scenario. */
export function summarySettings(scenario: ScenarioRecord | null, tour: TourSettings): { contingency: ContingencySetting; pct: Decimal; notes: string } {
  if (scenario) {
    return {
      contingency: { type: contingencyTypeOf(scenario.contingency_type), value: toDecimal(scenario.contingency_value) },
      pct: toDecimal(scenario.management_commission_pct),
      notes: scenario.notes ?? '',
    };
  }
  return {
    contingency: { type: contingencyTypeOf(tour.contingency_type), value: toDecimal(tour.contingency_value) },
    pct: toDecimal(tour.management_commission_percent),
    notes: tour.budget_notes ?? '',
  };
}

export interface ProfitInputs {
  lines: ScenarioLines;
  incomes: readonly IncomeRecord[];
  fundingSources: readonly FundingSourceRecord[];
  expenses: readonly ExpenseRecord[];
  sources: ActualSources;
  contingency: ContingencySetting;
  pct: DecimalInput;
}

function actualPart(inputs: ProfitInputs, actualSpent: Decimal) {
  const external = aggregatePayerSplit(inputs.expenses, (e) => e.amount);
  const bandActualCost = maxDecimal(0, actualSpent.sub(external.externallyFunded));
  const netReceived = sumDecimals(
    inputs.incomes.map((i) => toDecimal(i.actual_received_gbp).sub(toDecimal(i.actual_agent_commission_gbp)).sub(toDecimal(i.actual_wht_gbp))),
  );
  const excluded = fundingExcludedFromCommission(inputs.fundingSources, external.perSource);
  return { externallyFundedActual: external.externallyFunded, bandActualCost, netReceived, live: profitOf(netReceived.sub(bandActualCost), excluded, inputs.pct) };
}

export interface HeaderFigures {
  guaranteed: ProfitFigure;
  actual: ProfitFigure;
}

/** The header's income: `guaranteed_net_gbp` where a guaranteed/potential split exists, else `net_income_gbp`. */
export function headerGuaranteedIncome(incomes: readonly IncomeRecord[]): Decimal {
  return sumDecimals(
    incomes.map((i) =>
      toDecimal(i.guaranteed_net_gbp).isPositive() || toDecimal(i.potential_net_gbp).isPositive()
        ? toDecimal(i.guaranteed_net_gbp)
        : toDecimal(i.net_income_gbp),
    ),
  );
}

export function headerFigures(inputs: ProfitInputs): HeaderFigures {
  const lineRecords = allLines(inputs.lines).map((e) => e.line);
  const split = aggregatePayerSplit(lineRecords, (l) => l.total_cost);
  const contingency = contingencyAmount(subtotalOf(inputs.lines), inputs.contingency);
  const gross = headerGuaranteedIncome(inputs.incomes).sub(split.bandCost.add(contingency));
  const guaranteed = profitOf(gross, fundingExcludedFromCommission(inputs.fundingSources, split.perSource), inputs.pct);
  const actualSpent = actualOf(allLines(inputs.lines), inputs.sources);
  return { guaranteed, actual: actualPart(inputs, actualSpent).live };
}

export interface IncomeSums {
  guaranteedGross: Decimal;
  potentialGross: Decimal;
  guaranteedNet: Decimal;
  potentialNet: Decimal;
  projectedNet: Decimal;
  received: Decimal;
}

/** The Summary's income rule (an entry with only `amount_gbp` counts it as guaranteed net too). */
export function summaryIncome(incomes: readonly IncomeRecord[]): IncomeSums {
  let guaranteedGross = Decimal.ZERO;
  let potentialGross = Decimal.ZERO;
  let guaranteedNet = Decimal.ZERO;
  let potentialNet = Decimal.ZERO;
  for (const i of incomes) {
    const split = [i.guaranteed_amount_gbp, i.potential_amount_gbp, i.guaranteed_net_gbp, i.potential_net_gbp].some((v) => toDecimal(v).isPositive());
    if (split) {
      guaranteedGross = guaranteedGross.add(toDecimal(i.guaranteed_amount_gbp));
      potentialGross = potentialGross.add(toDecimal(i.potential_amount_gbp));
      guaranteedNet = guaranteedNet.add(toDecimal(i.guaranteed_net_gbp));
      potentialNet = potentialNet.add(toDecimal(i.potential_net_gbp));
    } else {
      guaranteedGross = guaranteedGross.add(toDecimal(i.amount_gbp));
      const net = toDecimal(i.net_income_gbp);
      guaranteedNet = guaranteedNet.add(net.isPositive() ? net : toDecimal(i.amount_gbp));
    }
  }
  const received = sumDecimals(incomes.map((i) => toDecimal(i.actual_received_gbp)));
  return { guaranteedGross, potentialGross, guaranteedNet, potentialNet, projectedNet: guaranteedNet.add(potentialNet), received };
}

export interface SummaryFigures {
  subtotal: Decimal;
  contingency: Decimal;
  totalExpenses: Decimal;
  externallyFunded: Decimal;
  bandCost: Decimal;
  excluded: Decimal;
  actualSpent: Decimal;
  externallyFundedActual: Decimal;
  bandActualCost: Decimal;
  netReceived: Decimal;
  income: IncomeSums;
  guaranteed: ProfitFigure;
  potential: ProfitFigure;
  live: ProfitFigure;
}

export function summaryFigures(inputs: ProfitInputs): SummaryFigures {
  const subtotal = subtotalOf(inputs.lines);
  const contingency = contingencyAmount(subtotal, inputs.contingency);
  const totalExpenses = subtotal.add(contingency);
  const split = aggregatePayerSplit(allLines(inputs.lines).map((e) => e.line), (l) => l.total_cost);
  const bandCost = split.bandCost.add(contingency);
  const excluded = fundingExcludedFromCommission(inputs.fundingSources, split.perSource);
  const actualSpent = actualOf(allLines(inputs.lines), inputs.sources);
  const income = summaryIncome(inputs.incomes);
  const actual = actualPart(inputs, actualSpent);
  return {
    subtotal,
    contingency,
    totalExpenses,
    externallyFunded: split.externallyFunded,
    bandCost,
    excluded,
    actualSpent,
    externallyFundedActual: actual.externallyFundedActual,
    bandActualCost: actual.bandActualCost,
    netReceived: actual.netReceived,
    income,
    guaranteed: profitOf(income.guaranteedNet.sub(bandCost), excluded, inputs.pct),
    potential: profitOf(income.projectedNet.sub(bandCost), excluded, inputs.pct),
    live: actual.live,
  };
}
