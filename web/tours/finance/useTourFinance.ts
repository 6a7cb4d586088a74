// What the tour detail page's finance tabs read: the chosen scenario's lines, income and the tour's
// expenses, and the figures made from them by the budget page's own model (`scenarioMoney`).
import { useEffect, useMemo, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import type { ScenarioRecord } from '../../budget/model/records';
import { scenarioMoney } from '../../budget/model/scenarioMoney';
import { useActualSources } from '../../budget/page/useActualSources';
import { useTourRows } from '../../budget/page/budgetQueries';
import { initialScenarioId, scenariosQuery } from '../../budget/page/defaultScenario';
import { useTourIncome } from '../../scenarios/useTourIncome';
import type { TourRecord } from '../../store/entityMap';
import { categoryActuals, financeFigures, modelFigures, type FinanceInputs } from './financeFigures';

/** `requested`: the scenario the address names ("&scenario="), opened when it is one of the tour's. */
export function useTourFinance(tour: TourRecord, requested: string | null = null) {
  const scenarios = useQuery({ ...scenariosQuery(tour.id), staleTime: 60_000, networkMode: 'offlineFirst' });
  const [scenarioId, setScenarioId] = useState<string | null>(null);
  useEffect(() => {
    if (scenarioId !== null || !scenarios.data?.length) return;
    setScenarioId(scenarios.data.some((s) => s.id === requested) ? requested : initialScenarioId(tour.id, scenarios.data));
  }, [scenarios.data, scenarioId, tour.id, requested]);
  const scenario: ScenarioRecord | null = (scenarios.data ?? []).find((s) => s.id === scenarioId) ?? null;
  const salaries = useTourRows('SalaryLineItem', tour.id);
  const accommodations = useTourRows('AccommodationLineItem', tour.id);
  const budgetItems = useTourRows('BudgetLineItem', tour.id);
  const busExpenses = useTourRows('BusExpenseLineItem', tour.id);
  const expenses = useTourRows('Expense', tour.id);
  const incomes = useTourIncome(tour);
  const expenseList = useMemo(() => expenses.data ?? [], [expenses.data]);
  const actual = useActualSources(tour.id, scenarioId, expenseList);
  // The budget page's own figures of the same scenario: its lines, its income records only (a copied
  // scenario's income is not counted twice), its settings and spend.
  const money = scenarioMoney({
    tour,
    scenario,
    scenarioId,
    rows: { salaries: salaries.data, accommodations: accommodations.data, busExpenses: busExpenses.data, budgetItems: budgetItems.data, incomes: incomes.data },
    expenses: expenseList,
    fundingSources: actual.fundingSources,
    sources: actual.sources,
  });
  const inputs: FinanceInputs = {
    salaries: money.lines.salaries,
    accommodations: money.lines.accommodations,
    busExpenses: money.lines.busExpenses,
    otherLines: money.lines.budgetItems,
    expenses: expenseList,
    incomes: money.incomes,
    commissionPercent: money.settings.pct,
  };
  const figures = financeFigures(inputs, modelFigures(money.figures, categoryActuals(money.lines, actual.sources)));
  return { scenario, scenarioId, setScenarioId, inputs, figures, expenses: expenseList, incomes: money.incomes };
}
