// The page's writes: every one goes through the entity interface at once, which stores it locally and
// sends it (queued while offline), then the lists it changes are read again.
import type { QueryClient } from '@tanstack/react-query';
import { appClient } from '../../app/wiring/appClient';
import type { EntityRecord } from '../../store/entityMap';
import { storedScenarioId } from '../model/scenarioLines';
import { LIST_KEYS, type ListedEntity } from './budgetQueries';

export type LineEntity = 'SalaryLineItem' | 'AccommodationLineItem' | 'BudgetLineItem' | 'BusExpenseLineItem';

export interface LineCallbacks<R> {
  onAdd(record: Partial<R>): Promise<R | void>;
  onUpdate(id: string, data: Partial<R>): Promise<void>;
  onDelete(id: string): Promise<void>;
}

export function lineWrites<N extends LineEntity>(
  entity: N,
  tourId: string,
  scenarioId: string | null,
  queryClient: QueryClient,
): LineCallbacks<EntityRecord<N>> {
  type R = EntityRecord<N>;
  const api = appClient.entities[entity] as unknown as {
    create(record: Partial<R>): Promise<R>;
    update(id: string, data: Partial<R>): Promise<R>;
    delete(id: string): Promise<void>;
  };
  const refresh = async () => {
    await queryClient.invalidateQueries({ queryKey: [LIST_KEYS[entity], tourId] });
    // A salary's companion lines live among the budget items.
    if (entity === 'SalaryLineItem') await queryClient.invalidateQueries({ queryKey: [LIST_KEYS.BudgetLineItem, tourId] });
  };
  return {
    async onAdd(record) {
      const own = (record as { scenario_id?: string | null }).scenario_id;
      const created = await api.create({ ...record, tour_id: tourId, scenario_id: storedScenarioId(own || scenarioId) } as Partial<R>);
      await refresh();
      return created;
    },
    async onUpdate(id, data) {
      await api.update(id, data);
      await refresh();
    },
    async onDelete(id) {
      await api.delete(id);
      await refresh();
    },
  };
}

/** Reads a tour's list again (and, for manual actuals and adjustments, every scenario's). */
export function invalidateList(queryClient: QueryClient, entity: ListedEntity, tourId: string): Promise<void> {
  return queryClient.invalidateQueries({ queryKey: [LIST_KEYS[entity], tourId] });
}
