// What a scenario's actual figures are made of: the tour's allocations (only those whose expense still exists),
// the scenario's manual actuals and adjustments, and its funding sources. The budget page and the tour detail
// page read them here, under the same query keys, so both compute the same live figures.
import { useQuery } from '@tanstack/react-query';
import { useMemo } from 'react';
import { appClient } from '../../app/wiring/appClient';
import { liveAllocations } from '../model/lineActual';
import type { ExpenseRecord, FundingSourceRecord } from '../model/records';
import { pageQueryOptions, useTourRows } from './budgetQueries';

export function useActualSources(tourId: string, scenarioId: string | null, expenses: readonly ExpenseRecord[]) {
  const allocations = useTourRows('BudgetAllocation', tourId);
  const manualActuals = useTourRows('ManualActual', tourId, { extra: { scenario_id: scenarioId ?? null }, keyExtra: [scenarioId ?? ''] });
  const adjustments = useTourRows('ActualAdjustment', tourId, { extra: { scenario_id: scenarioId ?? null }, keyExtra: [scenarioId ?? ''] });
  const fundingSources = useQuery({
    queryKey: ['fundingSources', scenarioId ?? ''],
    queryFn: async () => (await appClient.entities.FundingSource.filter({ budget_id: scenarioId })) as FundingSourceRecord[],
    enabled: Boolean(scenarioId),
    ...pageQueryOptions,
  });
  const sources = useMemo(
    () => ({
      manualActuals: manualActuals.data ?? [],
      adjustments: adjustments.data ?? [],
      allocations: liveAllocations(allocations.data ?? [], new Set(expenses.map((e) => e.id))),
    }),
    [manualActuals.data, adjustments.data, allocations.data, expenses],
  );
  const reads = [allocations, manualActuals, adjustments];
  const pending = reads.some((q) => q.isPending) || (Boolean(scenarioId) && fundingSources.isPending);
  // The reads' update stamps stand for their data, for callers that memoise on them.
  const stamp = reads.map((q) => q.dataUpdatedAt).join(':') + ':' + fundingSources.dataUpdatedAt;
  return { sources, fundingSources: fundingSources.data ?? [], pending, stamp };
}
