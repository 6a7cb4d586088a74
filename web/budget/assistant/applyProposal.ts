// Applies the ticked actions of a reviewed proposal, or combines them into one budget line. Writes steered by
// a model touch only this tour's records of the named entity: an update or delete whose id is not among them
// fails, and the data keeps only the entity's own fields (never id, tour, scenario or author).
import { toStoredAmount } from '../money';
import { completeAssistantIncome } from './assistantIncome';
import { resolveAssistantEntity, writableData, type AssistantEntity } from './assistantEntities';
import { tickedSum, type AssistantAction } from './proposal';

/** The writes the apply step needs, over the entity interface (or a fake in tests). */
export interface ProposalStore {
  /** Ids of the tour's records of the entity. */
  tourRecordIds(entity: AssistantEntity, tourId: string): Promise<ReadonlySet<string>>;
  create(entity: AssistantEntity, record: Record<string, unknown>): Promise<unknown>;
  update(entity: AssistantEntity, id: string, data: Record<string, unknown>): Promise<unknown>;
  remove(entity: AssistantEntity, id: string): Promise<unknown>;
}

export interface ApplyTarget {
  tourId: string;
  scenarioId: string | null;
}

export interface CombineChoice {
  name: string;
  category: string;
}

export interface ApplyOutcome {
  succeeded: number;
  errors: string[];
  message: string;
}

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;

export function applyMessage(succeeded: number, errors: readonly string[]): string {
  const base = `Added ${plural(succeeded, 'item')}`;
  if (errors.length === 0) return base;
  return `${base} (${errors.length} failed — ${errors.slice(0, 2).join('; ')}${errors.length > 2 ? '…' : ''})`;
}

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);
const reason = (error: unknown) => (error instanceof Error ? error.message : String(error));

async function applyOne(action: AssistantAction, target: ApplyTarget, store: ProposalStore, ownIds: (entity: AssistantEntity) => Promise<ReadonlySet<string>>): Promise<void> {
  const entity = resolveAssistantEntity(action.entity);
  if (!entity) throw new Error(`Unknown entity "${String(action.entity ?? '')}"`);
  const data = isRecord(action.data) ? writableData(entity, action.data) : null;
  switch (action.type) {
    case 'create': {
      if (!data) throw new Error(`Missing data for ${entity}`);
      const record = entity === 'Income' ? completeAssistantIncome(data) : data;
      await store.create(entity, { ...record, tour_id: target.tourId, ...(target.scenarioId ? { scenario_id: target.scenarioId } : {}) });
      return;
    }
    case 'update': {
      if (!action.id || !data) throw new Error('Missing id or data for update');
      if (!(await ownIds(entity)).has(action.id)) throw new Error(`No ${entity} ${action.id} in this tour`);
      await store.update(entity, action.id, data);
      return;
    }
    case 'delete': {
      if (!action.id) throw new Error('Missing id for delete');
      if (!(await ownIds(entity)).has(action.id)) throw new Error(`No ${entity} ${action.id} in this tour`);
      await store.remove(entity, action.id);
      return;
    }
    default:
      throw new Error(`Unknown action type "${String(action.type ?? '')}"`);
  }
}

/** Each ticked action in order; failures are collected, what succeeded stays. */
export async function applyActions(actions: readonly AssistantAction[], ticked: ReadonlySet<number>, target: ApplyTarget, store: ProposalStore): Promise<ApplyOutcome> {
  const known = new Map<AssistantEntity, Promise<ReadonlySet<string>>>();
  const ownIds = (entity: AssistantEntity) => {
    if (!known.has(entity)) known.set(entity, store.tourRecordIds(entity, target.tourId));
    return known.get(entity) as Promise<ReadonlySet<string>>;
  };
  let succeeded = 0;
  const errors: string[] = [];
  for (const [index, action] of actions.entries()) {
    if (!ticked.has(index)) continue;
    try {
      await applyOne(action, target, store, ownIds);
      succeeded += 1;
    } catch (error) {
      errors.push(reason(error));
    }
  }
  return { succeeded, errors, message: applyMessage(succeeded, errors) };
}

/** One budget line holding the sum of the ticked amounts, under the chosen name and category. */
export async function applyCombined(actions: readonly AssistantAction[], ticked: ReadonlySet<number>, choice: CombineChoice, target: ApplyTarget, store: ProposalStore): Promise<ApplyOutcome> {
  const total = toStoredAmount(tickedSum(actions, ticked));
  try {
    await store.create('BudgetLineItem', {
      tour_id: target.tourId,
      ...(target.scenarioId ? { scenario_id: target.scenarioId } : {}),
      category: choice.category,
      description: choice.name.trim(),
      quantity: 1,
      unit_cost: total,
      total_cost: total,
    });
    return { succeeded: 1, errors: [], message: 'Added 1 grouped line' };
  } catch (error) {
    return { succeeded: 0, errors: [reason(error)], message: 'Added 1 grouped line (1 failed)' };
  }
}
