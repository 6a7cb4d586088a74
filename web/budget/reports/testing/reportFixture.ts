// A budget report built from a few records, for the report tests.
import type { TourRecord } from '../../../store/entityMap';
import type { ScenarioLines } from '../../model/totals';
import { type BudgetReport, type BudgetReportSources, budgetReport } from '../budgetReport';

export const fixtureTour = { id: 'tour-1', name: 'Summer Run', artist_name: 'Nova', start_date: '2025-06-01', end_date: '2025-06-03', starting_cash: 100 } as TourRecord;

const noLines: ScenarioLines = { salaries: [], accommodations: [], busExpenses: [], budgetItems: [] };

type Rows = readonly Record<string, unknown>[];
/** Records as tests write them: only the fields a case needs. */
export type LooseSources = { [K in Exclude<keyof BudgetReportSources, 'lines' | 'tour' | 'sources' | 'scenarioId'>]?: Rows } & {
  tour?: Record<string, unknown>;
  scenarioId?: string | null;
  sources?: { [K in keyof BudgetReportSources['sources']]: Rows };
  lines?: { [K in keyof ScenarioLines]?: Rows };
};

export function reportOf(overrides: LooseSources = {}): BudgetReport {
  const { lines, ...rest } = overrides;
  return budgetReport({
    tour: fixtureTour,
    scenarioId: 'scn-1',
    scenarios: [{ id: 'scn-1', tour_id: 'tour-1', name: 'Default Budget', is_default: true }],
    incomes: [],
    sources: { manualActuals: [], allocations: [], adjustments: [] },
    expenses: [],
    cashEntries: [],
    customCategories: [],
    budgetNotes: [],
    showDates: [],
    fundingSources: [],
    ...(rest as Partial<BudgetReportSources>),
    lines: { ...noLines, ...(lines as Partial<ScenarioLines>) },
  } as unknown as BudgetReportSources);
}

export const item = (id: string, category: string, fields: Record<string, unknown>) => ({ id, tour_id: 'tour-1', category, description: id, quantity: 1, ...fields });
