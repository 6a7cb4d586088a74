// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { ModuleLink } from './artistTypes';
import { enabledModules, initialSelection, planModuleLinks, toggleModule } from './moduleLinks';

const link = (id: string, module: string) => ({ id, module_name: module, tour_id: 't', created_at: '', updated_at: '' }) as ModuleLink;

describe('module links of a tour', () => {
  it.each([
    [[], 'budgeting', ['budgeting']],
    [['merch'], 'budgeting', ['merch', 'budgeting']],
    [['budgeting', 'merch'], 'budgeting', ['budgeting', 'merch']],
  ])('enabled %j opened from %s starts as %j', (enabled, current, expected) => {
    expect(initialSelection(enabled, current)).toEqual(expected);
  });

  it('reads each module once', () => {
    expect(enabledModules([link('1', 'merch'), link('2', 'merch'), link('3', 'tourvane')])).toEqual(['merch', 'tourvane']);
  });

  it.each([
    ['unticking the current module is impossible', ['budgeting', 'merch'], 'budgeting', ['budgeting', 'merch']],
    ['unticking another module', ['budgeting', 'merch'], 'merch', ['budgeting']],
    ['ticking a module', ['budgeting'], 'tourvane', ['budgeting', 'tourvane']],
  ])('%s', (_case, selected, toggled, expected) => {
    expect(toggleModule(selected, toggled, 'budgeting')).toEqual(expected);
  });

  it.each([
    {
      name: 'a newly ticked module gets a link',
      enabled: ['budgeting'],
      selected: ['budgeting', 'merch'],
      links: [link('l1', 'budgeting')],
      create: ['merch'],
      remove: [],
    },
    {
      name: 'an unticked enabled module loses its links',
      enabled: ['budgeting', 'merch', 'tourvane'],
      selected: ['budgeting', 'tourvane'],
      links: [link('l1', 'budgeting'), link('l2', 'merch'), link('l3', 'tourvane'), link('l4', 'merch')],
      create: [],
      remove: ['l2', 'l4'],
    },
    {
      name: 'the current module without a link gets one and is never removed',
      enabled: ['merch'],
      selected: ['merch', 'budgeting'],
      links: [link('l2', 'merch')],
      create: ['budgeting'],
      remove: [],
    },
  ])('$name', ({ enabled, selected, links, create, remove }) => {
    const plan = planModuleLinks(enabled, selected, 'budgeting', links);
    expect(plan.create).toEqual(create);
    expect(plan.remove.map((removed) => removed.id)).toEqual(remove);
  });
});
