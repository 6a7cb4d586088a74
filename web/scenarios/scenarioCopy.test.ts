// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { copiesForScenario, deleteScenarioQuestion } from './scenarioCopy';

const records = [
  { id: 'a', scenario_id: 'default', description: 'Own line', total_cost: 10, created_at: 'x', updated_at: 'y', created_by: 'u' },
  { id: 'b', scenario_id: null, description: 'Line without scenario', total_cost: 20 },
  { id: 'c', scenario_id: '', description: 'Empty scenario', total_cost: 30 },
  { id: 'd', scenario_id: 'other', description: 'Another scenario', total_cost: 40 },
];

describe('copiesForScenario', () => {
  it.each([
    ['the default copies its own and those without scenario', { id: 'default', is_default: true }, ['Own line', 'Line without scenario', 'Empty scenario']],
    ['another scenario copies its own only', { id: 'other', is_default: false }, ['Another scenario']],
  ])('%s', (_label, source, descriptions) => {
    const copies = copiesForScenario(records, source, 'acoustic');
    expect(copies.map((c) => c.description)).toEqual(descriptions);
    for (const copy of copies) {
      expect(copy.scenario_id).toBe('acoustic');
      expect(Object.keys(copy)).not.toEqual(expect.arrayContaining(['id']));
      for (const field of ['id', 'created_at', 'updated_at', 'created_by']) expect(copy).not.toHaveProperty(field);
    }
  });

  it('asks the exact question before a delete', () => {
    expect(deleteScenarioQuestion('Acoustic')).toBe('Delete scenario "Acoustic"? Budget items will be moved back to the Default Budget.');
  });
});
