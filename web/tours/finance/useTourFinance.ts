// What the tour detail page's finance tabs read: the chosen scenario's lines, the tour's expenses and
// income, and the figures made from them.
import { useEffect, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import type { ScenarioRecord } from '../../budget/model/records';
import { linesOfScenario } from '../../budget/model/scenarioLines';
import { useTourRows } from '../../budget/page/budgetQueries';
import { ensureDefaultScenario, initialScenarioId } from '../../budget/page/defaultScenario';
import { useTourIncome } from '../../scenarios/useTourIncome';
import type { TourRecord } from '../../store/entityMap';
import { financeFigures, type FinanceInputs } from './financeFigures';

export function useTourFinance(tour: TourRecord) {
  const scenarios = useQuery({ queryKey: ['scenarios', tour.id], queryFn: () => ensureDefaultScenario(tour.id), staleTime: 60_000, networkMode: 'offlineFirst' });
  const [scenarioId, setScenarioId] = useState<string | null>(null);
  useEffect(() => {
    if (scenarioId === null && scenarios.data?.length) setScenarioId(initialScenarioId(tour.id, scenarios.data));
  }, [scenarios.data, scenarioId, tour.id]);
  const scenario: ScenarioRecord | null = (scenarios.data ?? []).find((s) => s.id === scenarioId) ?? null;
  const isDefault = Boolean(scenario?.is_default);
  const salaries = useTourRows('SalaryLineItem', tour.id);
  const accommodations = useTourRows('AccommodationLineItem', tour.id);
  const budgetItems = useTourRows('BudgetLineItem', tour.id);
  const busExpenses = useTourRows('BusExpenseLineItem', tour.id);
  const expenses = useTourRows('Expense', tour.id);
  const incomes = useTourIncome(tour);
  const of = <R extends { scenario_id?: unknown }>(rows: readonly R[] | undefined) => linesOfScenario(rows ?? [], scenarioId, isDefault);
  const inputs: FinanceInputs = {
    salaries: of(salaries.data),
    accommodations: of(accommodations.data),
    busExpenses: of(busExpenses.data),
    otherLines: of(budgetItems.data),
    expenses: expenses.data ?? [],
    incomes: incomes.data ?? [],
    commissionPercent: tour.management_commission_percent,
  };
  return { scenario, scenarioId, setScenarioId, inputs, figures: financeFigures(inputs), expenses: expenses.data ?? [], incomes: incomes.data ?? [] };
}
