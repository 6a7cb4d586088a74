// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { applyActions, applyCombined, type ProposalStore } from './applyProposal';
import { resolveAssistantEntity, type AssistantEntity } from './assistantEntities';
import { actionAmount, combineLine, confidenceBand, editAction, initialTicks, selectedCount, type AssistantAction } from './proposal';

describe('resolveAssistantEntity', () => {
  it.each([
    ['SalaryLineItem', 'SalaryLineItem'],
    ['Salaries', 'SalaryLineItem'],
    ['salary line item', 'SalaryLineItem'],
    ['Hotel', 'AccommodationLineItem'],
    ['accommodations', 'AccommodationLineItem'],
    ['budget_item', 'BudgetLineItem'],
    ['Budget Line-Item', 'BudgetLineItem'],
    ['bus', 'BusExpenseLineItem'],
    ['Transport', 'BusExpenseLineItem'],
    ['Income', 'Income'],
    ['INCOME!', 'Income'],
    ['Flights', null],
    ['', null],
    [42, null],
  ])('%s → %s', (word, entity) => {
    expect(resolveAssistantEntity(word)).toBe(entity);
  });
});

describe('initial ticks and bands', () => {
  it('ticks actions without confidence or from 70, never alternatives', () => {
    const actions: AssistantAction[] = [
      { confidence: 65 },
      { confidence: 70 },
      { confidence: 95, is_alternative: true },
      {},
      { confidence: 84.9 },
    ];
    const ticks = initialTicks(actions);
    expect([...ticks]).toEqual([1, 3, 4]);
    expect(selectedCount(initialTicks(actions.slice(0, 3)), 3)).toBe('1 of 3 selected');
  });

  it.each([
    [100, 'high'],
    [85, 'high'],
    [84, 'medium'],
    [70, 'medium'],
    [69.9, 'low'],
    [0, 'low'],
  ])('confidence %s is %s', (confidence, band) => {
    expect(confidenceBand(confidence)).toBe(band);
  });
});

describe('edits', () => {
  it.each([
    [{ entity: 'BudgetLineItem', data: { quantity: 1, unit_cost: 33.335, total_cost: 33.34 } }, { quantity: '3' }, 100.01],
    [{ entity: 'AccommodationLineItem', data: { number_of_rooms: 2, rate_per_room: 89.99, total_cost: 179.98 } }, { number_of_rooms: '3' }, 269.97],
    // A count of 0 keeps the total as it was.
    [{ entity: 'BudgetLineItem', data: { quantity: 2, unit_cost: 10, total_cost: 20 } }, { quantity: '0' }, 20],
  ])('%o edited by %o totals %s', (action, edit, total) => {
    expect(editAction(action, edit).data?.total_cost).toBe(total);
  });

  it('changes a budget item category', () => {
    expect(editAction({ entity: 'BudgetLineItem', data: { category: 'misc_expenses' } }, { category: 'per_diems' }).data?.category).toBe('per_diems');
  });

  it.each([
    [{ entity: 'Income', data: { net_income_gbp: 50, amount: 80 } }, '50'],
    [{ entity: 'Income', data: { amount: 80 } }, '80'],
    [{ entity: 'BudgetLineItem', data: { total_cost: '100.10' } }, '100.1'],
    [{ entity: 'BudgetLineItem', data: { total_cost: { nested: true } } }, '0'],
  ])('amount of %o is %s', (action, amount) => {
    expect(actionAmount(action).toString()).toBe(amount);
  });
});

/** A store over plain maps: two tours' records per entity, every write recorded. */
function memoryStore(records: Record<string, { id: string; tour_id: string }[]>, failCreates = false) {
  const writes: { kind: string; entity: AssistantEntity; id?: string; data: Record<string, unknown> }[] = [];
  const store: ProposalStore = {
    async tourRecordIds(entity, tourId) {
      return new Set((records[entity] ?? []).filter((r) => r.tour_id === tourId).map((r) => r.id));
    },
    async create(entity, record) {
      if (failCreates) throw new Error('offline');
      writes.push({ kind: 'create', entity, data: record });
    },
    async update(entity, id, data) {
      writes.push({ kind: 'update', entity, id, data });
    },
    async remove(entity, id) {
      writes.push({ kind: 'delete', entity, id, data: {} });
    },
  };
  return { store, writes };
}

const target = { tourId: 'tour-a', scenarioId: 'scenario-1' };
const all = (actions: unknown[]) => new Set(actions.map((_, i) => i));

describe('applyActions', () => {
  const records = { SalaryLineItem: [{ id: 'own-salary', tour_id: 'tour-a' }, { id: 'other-salary', tour_id: 'tour-b' }] };

  it.each<[string, AssistantAction, string]>([
    ['unknown entity', { type: 'create', entity: 'Flights', data: { total_cost: 1 } }, 'Unknown entity "Flights"'],
    ['create without data', { type: 'create', entity: 'Hotel' }, 'Missing data for AccommodationLineItem'],
    ['update without id', { type: 'update', entity: 'salary', data: { total_cost: 1 } }, 'Missing id or data for update'],
    ['delete without id', { type: 'delete', entity: 'salary' }, 'Missing id for delete'],
    ['unknown type', { type: 'merge', entity: 'salary', data: {} }, 'Unknown action type "merge"'],
    ['update of another tour\'s line', { type: 'update', entity: 'SalaryLineItem', id: 'other-salary', data: { total_cost: 1 } }, 'No SalaryLineItem other-salary in this tour'],
    ['delete of another tour\'s line', { type: 'delete', entity: 'SalaryLineItem', id: 'other-salary' }, 'No SalaryLineItem other-salary in this tour'],
    ['id of another entity', { type: 'delete', entity: 'Income', id: 'own-salary' }, 'No Income own-salary in this tour'],
  ])('%s fails and writes nothing', async (_, action, error) => {
    const { store, writes } = memoryStore(records);
    const outcome = await applyActions([action], all([action]), target, store);
    expect(outcome.errors).toEqual([error]);
    expect(writes).toEqual([]);
    expect(outcome.message).toBe(`Added 0 items (1 failed — ${error})`);
  });

  it('writes creates into the tour and scenario, keeping only the entity\'s own fields', async () => {
    const { store, writes } = memoryStore(records);
    const actions: AssistantAction[] = [
      { type: 'create', entity: 'Hotel', data: { hotel_name: 'Premier', total_cost: 90, tour_id: 'tour-b', id: 'x', scenario_id: 'y', created_by: 'z', mood: 'sunny' } },
      { type: 'update', entity: 'salary', id: 'own-salary', data: { total_cost: 250, tour_id: 'tour-b' } },
      { type: 'delete', entity: 'SalaryLineItem', id: 'own-salary' },
    ];
    const outcome = await applyActions(actions, all(actions), target, store);
    expect(outcome.message).toBe('Added 3 items');
    expect(writes).toEqual([
      { kind: 'create', entity: 'AccommodationLineItem', data: { hotel_name: 'Premier', total_cost: 90, tour_id: 'tour-a', scenario_id: 'scenario-1' } },
      { kind: 'update', entity: 'SalaryLineItem', id: 'own-salary', data: { total_cost: 250 } },
      { kind: 'delete', entity: 'SalaryLineItem', id: 'own-salary', data: {} },
    ]);
  });

  it('skips unticked actions and lists at most two errors', async () => {
    const { store } = memoryStore(records);
    const bad = (word: string): AssistantAction => ({ type: 'create', entity: word, data: {} });
    const actions = [bad('A'), bad('B'), bad('C'), { type: 'create', entity: 'income', data: { amount: 5 } }, bad('D')];
    const outcome = await applyActions(actions, new Set([0, 1, 2, 3]), { tourId: 'tour-a', scenarioId: null }, store);
    expect(outcome.message).toBe('Added 1 item (3 failed — Unknown entity "A"; Unknown entity "B"…)');
  });
});

describe('applyCombined', () => {
  const actions: AssistantAction[] = [
    { type: 'create', entity: 'BudgetLineItem', data: { total_cost: 100 } },
    { type: 'create', entity: 'BudgetLineItem', data: { total_cost: 200 } },
    { type: 'create', entity: 'Income', data: { net_income_gbp: 50, amount: 70 } },
  ];

  it('makes one production line of the ticked sum', async () => {
    const { store, writes } = memoryStore({});
    expect(combineLine(actions, all(actions))).toBe('3 items · total £350.00 → will be added as 1 line');
    const outcome = await applyCombined(actions, all(actions), { name: '  Backline ', category: 'production_expenses' }, target, store);
    expect(outcome.message).toBe('Added 1 grouped line');
    expect(writes).toEqual([
      {
        kind: 'create',
        entity: 'BudgetLineItem',
        data: { tour_id: 'tour-a', scenario_id: 'scenario-1', category: 'production_expenses', description: 'Backline', quantity: 1, unit_cost: 350, total_cost: 350 },
      },
    ]);
  });

  it('reports a failed grouped line', async () => {
    const { store } = memoryStore({}, true);
    const outcome = await applyCombined(actions, new Set([0]), { name: 'Backline', category: 'misc_expenses' }, target, store);
    expect(outcome.message).toBe('Added 1 grouped line (1 failed)');
  });
});
