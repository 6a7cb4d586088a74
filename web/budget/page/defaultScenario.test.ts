// The default scenario is made on first read only for a reader who may change the budget: a viewer's create
// would be refused by the backend and wait in the queue as a failure they cannot fix.
import { beforeEach, describe, expect, it, vi } from 'vitest';

const state = vi.hoisted(() => ({ scenarios: [] as { id: string; tour_id: string }[], created: [] as unknown[] }));

vi.mock('../../store/appClient', () => ({
  appClient: {
    entities: {
      BudgetScenario: {
        filter: async ({ tour_id }: { tour_id: string }) => state.scenarios.filter((s) => s.tour_id === tour_id),
        create: async (row: { id: string; tour_id: string }) => {
          state.created.push(row);
          state.scenarios.push(row);
          return row;
        },
      },
    },
  },
}));

import { ensureDefaultScenario } from './defaultScenario';

describe('ensureDefaultScenario', () => {
  beforeEach(() => {
    state.scenarios = [];
    state.created = [];
    sessionStorage.clear();
  });

  it.each([
    ['an editor', true, 1],
    ['a viewer', false, 0],
  ])('for %s of a tour without scenarios', async (_who, mayCreate, made) => {
    const scenarios = await ensureDefaultScenario('tour-1', mayCreate);
    expect(state.created).toHaveLength(made);
    expect(scenarios).toHaveLength(made);
  });

  it('creates nothing when the tour has a scenario', async () => {
    state.scenarios = [{ id: 's1', tour_id: 'tour-1' }];
    expect(await ensureDefaultScenario('tour-1')).toEqual([{ id: 's1', tour_id: 'tour-1' }]);
    expect(state.created).toHaveLength(0);
  });
});
