// A budget report built from a few records, for the report tests.
import type { TourRecord } from '../../../store/entityMap';
import type { ScenarioLines } from '../../model/totals';
import { type BudgetReport, type BudgetReportSources, budgetReport } from '../budgetReport';

export const fixtureTour = { id: 'tour-1', name: 'Summer Run', artist_name: 'Nova', start_date: '2025-06-01', end_date: '2025-06-03', starting_cash: 100 } as TourRecord;

const noLines: ScenarioLines = { salaries: [], accommodations: [], busExpenses: [], budgetItems: [] };

export function reportOf(overrides: Partial<Omit<BudgetReportSources, 'lines'>> & { lines?: Partial<ScenarioLines> } = {}): BudgetReport {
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
    ...rest,
    lines: { ...noLines, ...lines },
  });
}

export const item = (id: string, category: string, fields: Record<string, unknown>) => ({ id, tour_id: 'tour-1', category, description: id, quantity: 1, ...fields });
