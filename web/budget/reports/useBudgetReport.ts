// The report of a tour's chosen scenario, read under the budget page's own query keys: on the budget page
// every read is already in the cache, elsewhere (the tour page) the same reads are made once.
import { useQuery } from '@tanstack/react-query';
import { useMemo } from 'react';
import { appClient } from '../../store/appClient';
import type { TourRecord } from '../../store/entityMap';
import { useTourIncome } from '../../scenarios/useTourIncome';
import { liveAllocations } from '../model/lineActual';
import type { FundingSourceRecord } from '../model/records';
import { linesOfScenario } from '../model/scenarioLines';
import { pageQueryOptions, useTourRows } from '../page/budgetQueries';
import { ensureDefaultScenario } from '../page/defaultScenario';
import { type BudgetReport, budgetReport } from './budgetReport';

/** The report, or null while a read is still pending. */
export function useBudgetReport(tour: TourRecord, scenarioId: string | null): BudgetReport | null {
  const tourId = tour.id;
  const scenarios = useQuery({ queryKey: ['scenarios', tourId], queryFn: () => ensureDefaultScenario(tourId), ...pageQueryOptions });
  const salaries = useTourRows('SalaryLineItem', tourId);
  const accommodations = useTourRows('AccommodationLineItem', tourId);
  const budgetItems = useTourRows('BudgetLineItem', tourId);
  const busExpenses = useTourRows('BusExpenseLineItem', tourId);
  const expenses = useTourRows('Expense', tourId);
  const cashEntries = useTourRows('CashEntry', tourId);
  const notes = useTourRows('BudgetNote', tourId, { limit: 500 });
  const allocations = useTourRows('BudgetAllocation', tourId);
  const customCategories = useTourRows('CustomBudgetCategory', tourId);
  const showDates = useTourRows('TourvaneTourDate', tourId);
  const incomes = useTourIncome(tour);
  const manualActuals = useTourRows('ManualActual', tourId, { extra: { scenario_id: scenarioId ?? null }, keyExtra: [scenarioId ?? ''] });
  const adjustments = useTourRows('ActualAdjustment', tourId, { extra: { scenario_id: scenarioId ?? null }, keyExtra: [scenarioId ?? ''] });
  const fundingSources = useQuery({
    queryKey: ['fundingSources', scenarioId ?? ''],
    queryFn: async () => (await appClient.entities.FundingSource.filter({ budget_id: scenarioId })) as FundingSourceRecord[],
    enabled: Boolean(scenarioId),
    ...pageQueryOptions,
  });
  const reads = [scenarios, salaries, accommodations, budgetItems, busExpenses, expenses, cashEntries, notes, allocations, customCategories, showDates, incomes, manualActuals, adjustments];
  const pending = reads.some((q) => q.isPending) || (Boolean(scenarioId) && fundingSources.isPending);
  const stamp = reads.map((q) => q.dataUpdatedAt).join(':') + ':' + fundingSources.dataUpdatedAt;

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
      sources: {
        manualActuals: manualActuals.data ?? [],
        adjustments: adjustments.data ?? [],
        allocations: liveAllocations(allocations.data ?? [], new Set(expenseList.map((e) => e.id))),
      },
      expenses: expenseList,
      cashEntries: cashEntries.data ?? [],
      customCategories: customCategories.data ?? [],
      budgetNotes: notes.data ?? [],
      showDates: showDates.data ?? [],
      fundingSources: fundingSources.data ?? [],
    });
    // The reads' update stamps stand for their data.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [pending, stamp, tour, scenarioId]);
}
