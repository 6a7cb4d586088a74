// What the tour detail page's finance tabs read: the chosen scenario's lines, the tour's expenses and
// income, and the figures made from them (the live result from the budget model, as on the budget page).
import { useEffect, useMemo, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import type { ScenarioRecord } from '../../budget/model/records';
import { budgetSettings, summaryFigures } from '../../budget/model/profit';
import { linesOfScenario } from '../../budget/model/scenarioLines';
import { useActualSources } from '../../budget/page/useActualSources';
import { useTourRows } from '../../budget/page/budgetQueries';
import { ensureDefaultScenario, initialScenarioId } from '../../budget/page/defaultScenario';
import { useTourIncome } from '../../scenarios/useTourIncome';
import type { TourRecord } from '../../store/entityMap';
import { financeFigures, type FinanceInputs } from './financeFigures';

/** `requested`: the scenario the address names ("&scenario="), opened when it is one of the tour's. */
export function useTourFinance(tour: TourRecord, requested: string | null = null) {
  const scenarios = useQuery({ queryKey: ['scenarios', tour.id], queryFn: () => ensureDefaultScenario(tour.id), staleTime: 60_000, networkMode: 'offlineFirst' });
  const [scenarioId, setScenarioId] = useState<string | null>(null);
  useEffect(() => {
    if (scenarioId !== null || !scenarios.data?.length) return;
    setScenarioId(scenarios.data.some((s) => s.id === requested) ? requested : initialScenarioId(tour.id, scenarios.data));
  }, [scenarios.data, scenarioId, tour.id, requested]);
  const scenario: ScenarioRecord | null = (scenarios.data ?? []).find((s) => s.id === scenarioId) ?? null;
  const isDefault = Boolean(scenario?.is_default);
  const salaries = useTourRows('SalaryLineItem', tour.id);
  const accommodations = useTourRows('AccommodationLineItem', tour.id);
  const budgetItems = useTourRows('BudgetLineItem', tour.id);
  const busExpenses = useTourRows('BusExpenseLineItem', tour.id);
  const expenses = useTourRows('Expense', tour.id);
  const incomes = useTourIncome(tour);
  const of = <R extends { scenario_id?: unknown }>(rows: readonly R[] | undefined) => linesOfScenario(rows ?? [], scenarioId, isDefault);
  const expenseList = useMemo(() => expenses.data ?? [], [expenses.data]);
  const actual = useActualSources(tour.id, scenarioId, expenseList);
  const settings = budgetSettings(scenario, tour);
  // The live result is the budget page's live P/L of the same scenario, from the same function.
  const budget = summaryFigures({
    lines: { salaries: of(salaries.data), accommodations: of(accommodations.data), busExpenses: of(busExpenses.data), budgetItems: of(budgetItems.data) },
    incomes: of(incomes.data),
    fundingSources: actual.fundingSources,
    expenses: expenseList,
    sources: actual.sources,
    contingency: settings.contingency,
    pct: settings.pct,
  });
  const inputs: FinanceInputs = {
    salaries: of(salaries.data),
    accommodations: of(accommodations.data),
    busExpenses: of(busExpenses.data),
    otherLines: of(budgetItems.data),
    expenses: expenseList,
    incomes: incomes.data ?? [],
    commissionPercent: tour.management_commission_percent,
  };
  const figures = financeFigures(inputs, budget.live.profit);
  return { scenario, scenarioId, setScenarioId, inputs, figures, expenses: expenseList, incomes: incomes.data ?? [] };
}
