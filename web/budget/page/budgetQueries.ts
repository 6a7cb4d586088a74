// The budget page's reads, each under its query key, all through the entity interface (offline-first).
import { useQuery } from '@tanstack/react-query';
import { appClient } from '../../app/wiring/appClient';
import type { EntityName, EntityRecord } from '../../store/entityMap';

export const FIVE_MINUTES = 300_000;
export const THIRTY_MINUTES = 1_800_000;

/** The list key of each record type of the page (the first element of its query key). */
export const LIST_KEYS = {
  SalaryLineItem: 'salaries',
  AccommodationLineItem: 'accommodations',
  BudgetLineItem: 'budgetLineItems',
  BusExpenseLineItem: 'busExpenses',
  BudgetNote: 'budgetNotes',
  ManualActual: 'manualActuals',
  ActualAdjustment: 'actualAdjustments',
  CustomBudgetCategory: 'customBudgetCategories',
  Expense: 'expenses',
  CashEntry: 'cashEntries',
  BudgetAllocation: 'budgetAllocations',
  TourvaneTourDate: 'venues',
  Income: 'incomes',
} as const satisfies Partial<Record<EntityName, string>>;

export type ListedEntity = keyof typeof LIST_KEYS;

const isOnline = () => typeof navigator === 'undefined' || navigator.onLine !== false;

export const pageQueryOptions = {
  staleTime: FIVE_MINUTES,
  gcTime: THIRTY_MINUTES,
  networkMode: 'offlineFirst' as const,
  retry: (failures: number) => isOnline() && failures < 1,
};

/** Rows of one record type of the tour (`extra` narrows further, e.g. to the chosen scenario). */
export function useTourRows<N extends ListedEntity>(entity: N, tourId: string, options: { extra?: Record<string, unknown>; keyExtra?: unknown[]; limit?: number; enabled?: boolean } = {}) {
  return useQuery({
    queryKey: [LIST_KEYS[entity], tourId, ...(options.keyExtra ?? [])],
    queryFn: async () =>
      (await appClient.entities[entity].filter({ tour_id: tourId, ...(options.extra ?? {}) }, null, options.limit)) as EntityRecord<N>[],
    enabled: Boolean(tourId) && options.enabled !== false,
    ...pageQueryOptions,
  });
}
