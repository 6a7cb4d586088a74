// The road dashboard's reads: the tour's cash entries and expenses (read again every 15 s while shown),
// its scenarios and the default scenario's funding sources, all through the entity interface.
import { useQuery, type QueryClient } from '@tanstack/react-query';
import { appClient } from '../../app/wiring/appClient';
import type { EntityRecord } from '../../store/entityMap';
import type { ExpenseRecord, FundingSourceRecord, ScenarioRecord } from '../../budget/model/records';
import { scenariosQuery } from '../../budget/page/defaultScenario';

export type CashEntryRecord = EntityRecord<'CashEntry'>;

export const REFRESH_MS = 15_000;

export const cashEntriesKey = (tourId: string) => ['cashEntries', tourId];
export const expensesKey = (tourId: string) => ['expenses', tourId];

/** The keys a budget allocation changes, each with and without the tour id. */
export const BUDGET_KEYS = ['budgetAllocations', 'salaries', 'accommodations', 'budgetLineItems', 'busExpenses', 'manualActuals'];

export function useCashEntries(tourId: string) {
  return useQuery({
    queryKey: cashEntriesKey(tourId),
    queryFn: async () => (await appClient.entities.CashEntry.filter({ tour_id: tourId })) as CashEntryRecord[],
    refetchInterval: REFRESH_MS,
    networkMode: 'offlineFirst',
  });
}

export function useExpenses(tourId: string) {
  return useQuery({
    queryKey: expensesKey(tourId),
    queryFn: async () => (await appClient.entities.Expense.filter({ tour_id: tourId })) as ExpenseRecord[],
    refetchInterval: REFRESH_MS,
    networkMode: 'offlineFirst',
  });
}

/** The default scenario: the one marked default, else the first. */
export const defaultScenario = (scenarios: readonly ScenarioRecord[]): ScenarioRecord | null =>
  scenarios.find((s) => s.is_default) ?? scenarios[0] ?? null;

export function useDefaultScenarioFunding(tourId: string) {
  const scenarios = useQuery({
    ...scenariosQuery(tourId),
    staleTime: 60_000,
    networkMode: 'offlineFirst',
  });
  const scenario = defaultScenario(scenarios.data ?? []);
  const funding = useQuery({
    queryKey: ['fundingSources', scenario?.id ?? ''],
    queryFn: async () => (await appClient.entities.FundingSource.filter({ budget_id: scenario?.id })) as FundingSourceRecord[],
    enabled: Boolean(scenario?.id),
    staleTime: 30_000,
    networkMode: 'offlineFirst',
  });
  return { scenario, scenarios: scenarios.data ?? [], fundingSources: funding.data ?? [] };
}

/** After an allocation: every budget key, with and without the tour id. */
export async function invalidateBudgetKeys(queryClient: QueryClient): Promise<void> {
  await Promise.all(BUDGET_KEYS.map((key) => queryClient.invalidateQueries({ queryKey: [key] })));
}
