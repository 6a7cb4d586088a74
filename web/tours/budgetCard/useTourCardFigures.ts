// What a budgeting tour card reads: the tour's scenarios, its four kinds of budget line, its income and its
// expenses, each under the budget page's query key (so an edit there refreshes the card), and the figures
// of the scenario chosen on the card.
import { useQuery } from '@tanstack/react-query';
import { useMemo, useState } from 'react';
import { appClient } from '../../app/wiring/appClient';
import type { ScenarioRecord } from '../../budget/model/records';
import { scenarioMoney } from '../../budget/model/scenarioMoney';
import { useActualSources } from '../../budget/page/useActualSources';
import { pageQueryOptions, useTourRows } from '../../budget/page/budgetQueries';
import { type CardTourFields, tourCardFigures } from './cardFigures';

type CardTour = CardTourFields & { id: string; management_commission_percent?: number | null; contingency_type?: string | null; contingency_value?: number | null; budget_notes?: string | null };

/** The scenarios a card offers after "Default Budget": every one but the default, by name. */
export function namedScenarios(scenarios: readonly ScenarioRecord[]): ScenarioRecord[] {
  return scenarios.filter((s) => !s.is_default).sort((a, b) => String(a.name ?? '').localeCompare(String(b.name ?? '')));
}

export function useTourCardFigures(tour: CardTour) {
  // Read only: the list never creates a tour's default scenario (the budget page does, under ['scenarios', id]).
  const scenarios = useQuery({
    queryKey: ['scenarios', tour.id, 'card'],
    queryFn: async () => (await appClient.entities.BudgetScenario.filter({ tour_id: tour.id })) as ScenarioRecord[],
    ...pageQueryOptions,
  });
  const [chosenId, setChosenId] = useState('');
  const salaries = useTourRows('SalaryLineItem', tour.id);
  const accommodations = useTourRows('AccommodationLineItem', tour.id);
  const budgetItems = useTourRows('BudgetLineItem', tour.id);
  const busExpenses = useTourRows('BusExpenseLineItem', tour.id);
  const incomes = useTourRows('Income', tour.id);
  const expenses = useTourRows('Expense', tour.id);

  const all = scenarios.data ?? [];
  const named = namedScenarios(all);
  const chosen = named.find((s) => s.id === chosenId) ?? null;
  const defaultScenario = all.find((s) => s.is_default) ?? null;
  const expenseList = useMemo(() => expenses.data ?? [], [expenses.data]);
  const scenario = chosen ?? defaultScenario;
  const actual = useActualSources(tour.id, scenario?.id ?? null, expenseList);
  const figures = useMemo(() => {
    const rows = { salaries: salaries.data, accommodations: accommodations.data, busExpenses: busExpenses.data, budgetItems: budgetItems.data, incomes: incomes.data };
    const money = scenarioMoney({ tour, scenario, rows, expenses: expenseList, fundingSources: actual.fundingSources, sources: actual.sources });
    return tourCardFigures({ tour, hasIncome: (incomes.data ?? []).length > 0, model: money.figures, pct: money.settings.pct });
  }, [tour, scenario, salaries.data, accommodations.data, busExpenses.data, budgetItems.data, incomes.data, expenseList, actual.fundingSources, actual.sources]);

  return { scenarios: named, chosen, choose: setChosenId, figures };
}
