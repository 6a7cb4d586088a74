// One tour's money for one scenario, exactly as the budget page works it out: the scenario's lines and
// income records (never another scenario's copies), the scenario's settings, and the budget model's
// figures. The budget page, its Summary, the tour detail page and the budgeting tour card all call this, so
// that they cannot disagree on a figure.
import type { ActualSources } from './lineActual';
import { budgetSettings, summaryFigures, type SummaryFigures } from './profit';
import type { ExpenseRecord, FundingSourceRecord, IncomeRecord, ScenarioRecord } from './records';
import { linesOfScenario, scenarioLinesOf } from './scenarioLines';
import type { ScenarioLines } from './totals';

type TourSettings = Parameters<typeof budgetSettings>[1];

export interface TourRows {
  salaries?: readonly unknown[];
  accommodations?: readonly unknown[];
  busExpenses?: readonly unknown[];
  budgetItems?: readonly unknown[];
  incomes?: readonly IncomeRecord[];
}

export interface ScenarioMoneyInputs {
  tour: TourSettings;
  /** The chosen scenario, or null (the records without scenario). */
  scenario: ScenarioRecord | null;
  /** The chosen scenario's id even when the record is not (yet) known; defaults to the scenario's. */
  scenarioId?: string | null;
  rows: TourRows;
  expenses: readonly ExpenseRecord[];
  fundingSources: readonly FundingSourceRecord[];
  sources: ActualSources;
}

export interface ScenarioMoney {
  lines: ScenarioLines;
  incomes: IncomeRecord[];
  settings: ReturnType<typeof budgetSettings>;
  figures: SummaryFigures;
}

export function scenarioMoney(inputs: ScenarioMoneyInputs): ScenarioMoney {
  const scenarioId = inputs.scenarioId !== undefined ? inputs.scenarioId : (inputs.scenario?.id ?? null);
  const isDefault = Boolean(inputs.scenario?.is_default);
  const { salaries, accommodations, busExpenses, budgetItems } = inputs.rows;
  const lines = scenarioLinesOf({ salaries, accommodations, busExpenses, budgetItems } as Parameters<typeof scenarioLinesOf>[0], scenarioId, isDefault) as ScenarioLines;
  const incomes = linesOfScenario(inputs.rows.incomes ?? [], scenarioId, isDefault);
  const settings = budgetSettings(inputs.scenario, inputs.tour);
  const figures = summaryFigures({
    lines,
    incomes,
    fundingSources: inputs.fundingSources,
    expenses: inputs.expenses,
    sources: inputs.sources,
    contingency: settings.contingency,
    pct: settings.pct,
  });
  return { lines, incomes, settings, figures };
}
