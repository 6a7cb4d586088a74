// The apply step's writes over the entity interface (stored locally at once, sent to the backend).
import { appClient } from '../../app/wiring/appClient';
import type { ProposalStore } from './applyProposal';
import type { AssistantEntity } from './assistantEntities';

type EntityApi = {
  filter(query: Record<string, unknown>): Promise<{ id: string }[]>;
  create(record: Record<string, unknown>): Promise<unknown>;
  update(id: string, data: Record<string, unknown>): Promise<unknown>;
  delete(id: string): Promise<unknown>;
};

const api = (entity: AssistantEntity) => appClient.entities[entity] as unknown as EntityApi;

export const entityProposalStore: ProposalStore = {
  async tourRecordIds(entity, tourId) {
    return new Set((await api(entity).filter({ tour_id: tourId })).map((row) => row.id));
  },
  create: (entity, record) => api(entity).create(record),
  update: (entity, id, data) => api(entity).update(id, data),
  remove: (entity, id) => api(entity).delete(id),
};

/** Every scenario's lines and income of the tour, for the instruction's context. */
export async function readTourBudgetRows(tourId: string) {
  const rows = (entity: AssistantEntity) => api(entity).filter({ tour_id: tourId }) as Promise<Record<string, unknown>[]>;
  const [salaries, accommodations, budgetItems, busExpenses, incomes] = await Promise.all([
    rows('SalaryLineItem'),
    rows('AccommodationLineItem'),
    rows('BudgetLineItem'),
    rows('BusExpenseLineItem'),
    rows('Income'),
  ]);
  return { salaries, accommodations, budgetItems, busExpenses, incomes };
}
