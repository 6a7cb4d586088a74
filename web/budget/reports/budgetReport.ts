// What both budget reports are built from: the chosen scenario's lines, income and settings with the tour's
// expenses, cash, notes, show dates and funding, and the Summary's figures over them.
import type { EntityRecord, TourRecord } from '../../store/entityMap';
import type { Decimal } from '../money';
import type { ActualSources } from '../model/lineActual';
import { type SummaryFigures, summaryFigures, budgetSettings } from '../model/profit';
import type { BudgetNoteRecord, CustomCategoryRecord, ExpenseRecord, FundingSourceRecord, IncomeRecord, ScenarioRecord } from '../model/records';
import type { ContingencySetting, ScenarioLines } from '../model/totals';

export type CashEntryRecord = EntityRecord<'CashEntry'>;
export type ShowDateRecord = EntityRecord<'TourvaneTourDate'>;

export interface BudgetReportSources {
  tour: TourRecord;
  /** The chosen scenario id, or null when none is chosen. */
  scenarioId: string | null;
  scenarios: readonly ScenarioRecord[];
  lines: ScenarioLines;
  incomes: readonly IncomeRecord[];
  sources: ActualSources;
  expenses: readonly ExpenseRecord[];
  cashEntries: readonly CashEntryRecord[];
  customCategories: readonly CustomCategoryRecord[];
  budgetNotes: readonly BudgetNoteRecord[];
  showDates: readonly ShowDateRecord[];
  fundingSources: readonly FundingSourceRecord[];
}

export interface BudgetReport extends BudgetReportSources {
  artistName: string;
  /** The PDF's scenario line: the chosen scenario's name, "Custom Scenario" or "Default Budget". */
  scenarioLabel: string;
  /** The chosen scenario's name for the workbook, or null. */
  scenarioName: string | null;
  notes: string;
  pct: Decimal;
  contingency: ContingencySetting;
  figures: SummaryFigures;
}

export function budgetReport(input: BudgetReportSources): BudgetReport {
  const scenario = input.scenarioId ? (input.scenarios.find((s) => s.id === input.scenarioId) ?? null) : null;
  const settings = budgetSettings(scenario, input.tour);
  const figures = summaryFigures({
    lines: input.lines,
    incomes: input.incomes,
    fundingSources: input.fundingSources,
    expenses: input.expenses,
    sources: input.sources,
    contingency: settings.contingency,
    pct: settings.pct,
  });
  const scenarioLabel = scenario ? (scenario.name ?? '') : input.scenarioId ? 'Custom Scenario' : 'Default Budget';
  return {
    ...input,
    artistName: input.tour.artist_name || 'Artist',
    scenarioLabel,
    scenarioName: scenario?.name || null,
    notes: settings.notes,
    pct: settings.pct,
    contingency: settings.contingency,
    figures,
  };
}
