// The report of a tour's chosen scenario, read under the budget page's own query keys: on the budget page
// every read is already in the cache, elsewhere (the tour page) the same reads are made once.
import { useQuery } from '@tanstack/react-query';
import { useMemo } from 'react';
import type { TourRecord } from '../../store/entityMap';
import { useTourIncome } from '../../scenarios/useTourIncome';
import type { ExpenseRecord } from '../model/records';
import { linesOfScenario } from '../model/scenarioLines';
import { pageQueryOptions, useTourRows } from '../page/budgetQueries';
import { scenariosQuery } from '../page/defaultScenario';
import { useActualSources } from '../page/useActualSources';
import { type BudgetReport, budgetReport } from './budgetReport';

const noExpenses: readonly ExpenseRecord[] = [];

/** The report, or null while a read is still pending. */
export function useBudgetReport(tour: TourRecord, scenarioId: string | null): BudgetReport | null {
  const tourId = tour.id;
  const scenarios = useQuery({ ...scenariosQuery(tourId), ...pageQueryOptions });
  const salaries = useTourRows('SalaryLineItem', tourId);
  const accommodations = useTourRows('AccommodationLineItem', tourId);
  const budgetItems = useTourRows('BudgetLineItem', tourId);
  const busExpenses = useTourRows('BusExpenseLineItem', tourId);
  const expenses = useTourRows('Expense', tourId);
  const cashEntries = useTourRows('CashEntry', tourId);
  const notes = useTourRows('BudgetNote', tourId, { limit: 500 });
  const customCategories = useTourRows('CustomBudgetCategory', tourId);
  const showDates = useTourRows('TourvaneTourDate', tourId);
  const incomes = useTourIncome(tour);
  const actual = useActualSources(tourId, scenarioId, expenses.data ?? noExpenses);
  const reads = [scenarios, salaries, accommodations, budgetItems, busExpenses, expenses, cashEntries, notes, customCategories, showDates, incomes];
  const pending = reads.some((q) => q.isPending) || actual.pending;
  const stamp = reads.map((q) => q.dataUpdatedAt).join(':') + ':' + actual.stamp;

  return useMemo(() => {
    if (pending) return null;
    const isDefault = Boolean(scenarios.data?.find((s) => s.id === scenarioId)?.is_default);
    const expenseList = expenses.data ?? [];
    return budgetReport({
      tour,
      scenarioId,
      scenarios: scenarios.data ?? [],
      lines: {
        salaries: linesOfScenario(salaries.data ?? [], scenarioId, isDefault),
        accommodations: linesOfScenario(accommodations.data ?? [], scenarioId, isDefault),
        busExpenses: linesOfScenario(busExpenses.data ?? [], scenarioId, isDefault),
        budgetItems: linesOfScenario(budgetItems.data ?? [], scenarioId, isDefault),
      },
      incomes: linesOfScenario(incomes.data ?? [], scenarioId, isDefault),
      sources: actual.sources,
      expenses: expenseList,
      cashEntries: cashEntries.data ?? [],
      customCategories: customCategories.data ?? [],
      budgetNotes: notes.data ?? [],
      showDates: showDates.data ?? [],
      fundingSources: actual.fundingSources,
    });
    // The reads' update stamps stand for their data.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [pending, stamp, tour, scenarioId]);
}
