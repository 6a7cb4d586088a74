// Profit figures of a scenario: guaranteed, potential and live P/L, each after the management commission
// (never on a loss, never on what excluded funding covers). The budget page's header, its Summary, the tour
// detail page and the budgeting tour card all show these figures from here.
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

/**
 * A tour's projected result as the tour card and the tour detail page show it: net income − costs, less the
 * management commission on a positive result.
 */
export function projectedOf(netIncome: DecimalInput, costs: DecimalInput, pct: DecimalInput): { result: Decimal; commission: Decimal; projected: Decimal } {
  const result = Decimal.from(netIncome).sub(costs);
  const commission = commissionOn(result, pct);
  return { result, commission, projected: result.sub(commission) };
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

/**
 * The budget settings every page reads for a scenario: each of contingency, commission and notes is the
 * scenario's own when it has one, else the tour's (the settings of a tour whose budget predates scenarios).
 * Notes the user cleared are the scenario's own (empty text): only notes never written (null) fall back.
 */
export function budgetSettings(scenario: ScenarioRecord | null, tour: TourSettings): { contingency: ContingencySetting; pct: Decimal; notes: string } {
  const contingencyFrom: TourSettings = scenario && isSet(scenario.contingency_type) ? scenario : tour;
  const pct = scenario && isSet(scenario.management_commission_pct) ? scenario.management_commission_pct : tour.management_commission_percent;
  const notes = scenario && scenario.notes !== null && scenario.notes !== undefined ? scenario.notes : tour.budget_notes;
  return {
    contingency: { type: contingencyTypeOf(contingencyFrom.contingency_type), value: toDecimal(contingencyFrom.contingency_value) },
    pct: toDecimal(pct),
    notes: notes ?? '',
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

export interface IncomeSums {
  guaranteedGross: Decimal;
  potentialGross: Decimal;
  guaranteedNet: Decimal;
  potentialNet: Decimal;
  projectedNet: Decimal;
  received: Decimal;
}

const anyPositive = (...values: unknown[]) => values.some((v) => toDecimal(v as DecimalInput).isPositive());

/**
 * The planned net of one income entry in GBP, guaranteed and potential: as stored where the entry carries a
 * net split; otherwise (older entries, merchandise pushes) its `net_income_gbp`, else its `amount_gbp`, is
 * all guaranteed.
 */
export function entryNet(income: IncomeRecord): { guaranteed: Decimal; potential: Decimal } {
  if (anyPositive(income.guaranteed_net_gbp, income.potential_net_gbp)) {
    return { guaranteed: toDecimal(income.guaranteed_net_gbp), potential: toDecimal(income.potential_net_gbp) };
  }
  const net = toDecimal(income.net_income_gbp);
  return { guaranteed: net.isPositive() ? net : toDecimal(income.amount_gbp), potential: Decimal.ZERO };
}

/**
 * The income of a scenario's P/L. Gross and net are each split into guaranteed and potential where the entry
 * carries that split; an entry without a net split (older entries, merchandise pushes) counts its
 * `net_income_gbp` (else its `amount_gbp`) as guaranteed net, and one without a gross split its `amount_gbp`.
 */
export function summaryIncome(incomes: readonly IncomeRecord[]): IncomeSums {
  let guaranteedGross = Decimal.ZERO;
  let potentialGross = Decimal.ZERO;
  let guaranteedNet = Decimal.ZERO;
  let potentialNet = Decimal.ZERO;
  for (const i of incomes) {
    if (anyPositive(i.guaranteed_amount_gbp, i.potential_amount_gbp)) {
      guaranteedGross = guaranteedGross.add(toDecimal(i.guaranteed_amount_gbp));
      potentialGross = potentialGross.add(toDecimal(i.potential_amount_gbp));
    } else {
      guaranteedGross = guaranteedGross.add(toDecimal(i.amount_gbp));
    }
    const net = entryNet(i);
    guaranteedNet = guaranteedNet.add(net.guaranteed);
    potentialNet = potentialNet.add(net.potential);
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
