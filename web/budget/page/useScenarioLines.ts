// The tour's scenarios and the lines of one of them, read under the page's query keys: for dialogs that work
// on a scenario's lines wherever they are opened (the allocation dialog, the funding sources).
import { useQuery } from '@tanstack/react-query';
import { useMemo } from 'react';
import { scenarioLinesOf } from '../model/scenarioLines';
import type { ScenarioLines } from '../model/totals';
import { useTourRows } from './budgetQueries';
import { scenariosQuery } from './defaultScenario';

export function useScenarioLines(tourId: string, scenarioId: string | null, enabled = true) {
  const scenarios = useQuery({ ...scenariosQuery(tourId), enabled, networkMode: 'offlineFirst' });
  const salaries = useTourRows('SalaryLineItem', tourId, { enabled });
  const accommodations = useTourRows('AccommodationLineItem', tourId, { enabled });
  const busExpenses = useTourRows('BusExpenseLineItem', tourId, { enabled });
  const budgetItems = useTourRows('BudgetLineItem', tourId, { enabled });
  const isDefault = Boolean(scenarios.data?.find((s) => s.id === scenarioId)?.is_default);
  const lines: ScenarioLines = useMemo(
    () => scenarioLinesOf({ salaries: salaries.data, accommodations: accommodations.data, busExpenses: busExpenses.data, budgetItems: budgetItems.data }, scenarioId, isDefault),
    [salaries.data, accommodations.data, busExpenses.data, budgetItems.data, scenarioId, isDefault],
  );
  return { scenarios: scenarios.data ?? [], lines };
}
