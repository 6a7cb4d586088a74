// The default scenario is made on first read only for a reader who may change the budget: a viewer's create
// would be refused by the backend. A create that fails leaves nothing waiting on the device.
import { beforeEach, describe, expect, it, vi } from 'vitest';

const state = vi.hoisted(() => ({ scenarios: [] as { id: string; tour_id: string }[], created: [] as unknown[], refuse: false, discarded: [] as string[][] }));

vi.mock('../../app/wiring/appClient', () => ({
  appClient: {
    entities: {
      BudgetScenario: {
        filter: async ({ tour_id }: { tour_id: string }) => state.scenarios.filter((s) => s.tour_id === tour_id),
        create: async (row: { id: string; tour_id: string }) => {
          if (state.refuse) throw new Error('new row violates row-level security policy for table "budgets"');
          state.created.push(row);
          state.scenarios.push(row);
          return row;
        },
      },
    },
  },
}));
vi.mock('../../store/sync/refusals', () => ({
  discardRefusedRecord: async (table: string, id: string) => {
    state.discarded.push([table, id]);
    return 1;
  },
}));

import { defaultScenarioId } from '../model/defaultScenarioId';
import { ensureDefaultScenario } from './defaultScenario';

describe('ensureDefaultScenario', () => {
  beforeEach(() => {
    Object.assign(state, { scenarios: [], created: [], refuse: false, discarded: [] });
    sessionStorage.clear();
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  });

  it.each([
    ['an editor', true, 1],
    ['a viewer', false, 0],
  ])('for %s of a tour without scenarios', async (_who, mayEdit, made) => {
    const mayCreate = vi.fn(async () => mayEdit);
    const scenarios = await ensureDefaultScenario('tour-1', mayCreate);
    expect(mayCreate).toHaveBeenCalledWith('tour-1');
    expect(state.created).toHaveLength(made);
    expect(scenarios).toHaveLength(made);
  });

  it('creates nothing and asks no right when the tour has a scenario', async () => {
    state.scenarios = [{ id: 's1', tour_id: 'tour-1' }];
    const mayCreate = vi.fn(async () => true);
    expect(await ensureDefaultScenario('tour-1', mayCreate)).toEqual([{ id: 's1', tour_id: 'tour-1' }]);
    expect(mayCreate).not.toHaveBeenCalled();
    expect(state.created).toHaveLength(0);
  });

  it('a refused create leaves nothing behind and answers a fresh read', async () => {
    state.refuse = true;
    expect(await ensureDefaultScenario('tour-1', async () => true)).toEqual([]);
    expect(state.discarded).toEqual([['budgets', await defaultScenarioId('tour-1')]]);
    expect(sessionStorage.getItem('creating_scenario_tour-1')).toBeNull();
  });
});
