// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { createPlannedLines, INVALID_TEMPLATE, planTemplate, templateAppliedMessage } from './applyTemplate';
import { builtInTemplateCategories, sortedTemplates, templateItemCount } from './templateTypes';

const item = (description: string, cost_type = 'per_day', applies_to = 'both') => ({ description, unit_cost: 120, cost_type, applies_to });
const template = {
  categories: [
    { key: 'salaries', label: 'Salaries', parent_tab: 'salaries', items: [item('Tour Manager', 'per_day', 'show_only'), item('Driver')] },
    { key: 'per_diems', label: 'Per Diems', parent_tab: 'salaries', items: [item('Band per diems', 'per_person_per_day')] },
    { key: 'production_expenses', label: 'Production Expenses', parent_tab: 'other', items: [item('Backline'), item('Lighting', 'fixed')] },
  ],
};
const target = { tourId: 'tour-1', scenarioId: 'scenario-1' };
const none = { salaries: [], budgetItems: [] };

describe('planTemplate', () => {
  it('makes every item a line at cost 0 with its notes', () => {
    const plan = planTemplate(template, none, target);
    expect(plan.skipped).toEqual([]);
    expect(plan.lines.map((l) => l.entity)).toEqual(['SalaryLineItem', 'SalaryLineItem', 'BudgetLineItem', 'BudgetLineItem', 'BudgetLineItem']);
    expect(plan.lines[0].record).toEqual({
      tour_id: 'tour-1', scenario_id: 'scenario-1', crew_name: 'Tour Manager', role: 'Tour Manager',
      show_day_rate: 0, travel_day_rate: 0, number_of_show_days: 0, number_of_travel_days: 0, total_cost: 0, notes: 'Applies to: show only',
    });
    expect(plan.lines[2].record).toEqual({
      tour_id: 'tour-1', scenario_id: 'scenario-1', category: 'per_diems', description: 'Band per diems',
      unit_cost: 0, quantity: 1, total_cost: 0, vat_treatment: 'no_vat', vat_amount: 0, notes: 'Cost type: per person per day',
    });
    expect(templateAppliedMessage(plan.lines.length, plan.skipped.length)).toBe('Added 5 budget items.');
  });

  it.each([
    ['a crew name in other case with blanks', { salaries: [{ crew_name: 'tour manager ', role: 'TM' }], budgetItems: [] }, ['Tour Manager']],
    ['a role when the crew name is empty', { salaries: [{ crew_name: '', role: ' DRIVER' }], budgetItems: [] }, ['Driver']],
    ['an item of the same category and description', { salaries: [], budgetItems: [{ category: 'production_expenses', description: 'backline' }] }, ['Backline']],
    ['the same description in another category', { salaries: [], budgetItems: [{ category: 'misc_expenses', description: 'Backline' }] }, []],
  ])('skips beside %s', (_, existing, skipped) => {
    expect(planTemplate(template, existing, target).skipped).toEqual(skipped);
  });

  it('counts lines made earlier in the same run', () => {
    const twice = { categories: [{ key: 'misc_expenses', label: 'Misc', parent_tab: 'other', items: [item('Towels'), item(' towels')] }] };
    const plan = planTemplate(twice, none, target);
    expect(plan.lines).toHaveLength(1);
    expect(plan.skipped).toEqual([' towels']);
  });

  it('skips everything the second time', () => {
    const first = planTemplate(template, none, target);
    const existing = {
      salaries: first.lines.filter((l) => l.entity === 'SalaryLineItem').map((l) => l.record as { crew_name: string; role: string }),
      budgetItems: first.lines.filter((l) => l.entity === 'BudgetLineItem').map((l) => l.record as { category: string; description: string }),
    };
    const second = planTemplate(template, existing, target);
    expect(templateAppliedMessage(second.lines.length, second.skipped.length)).toBe('Added 0 items. Skipped 5 duplicate(s).');
  });

  it.each([[null], [{}], [{ categories: 'x' }]])('refuses %o', (data) => {
    expect(() => planTemplate(data, none, target)).toThrow(INVALID_TEMPLATE);
  });

  it('stops at the first failing write', async () => {
    const plan = planTemplate(template, none, target);
    const made: string[] = [];
    const create = async (line: (typeof plan.lines)[number]) => {
      if (made.length === 2) throw new Error('offline');
      made.push(String(line.record.crew_name ?? line.record.description));
    };
    await expect(createPlannedLines(plan, create)).rejects.toThrow('offline');
    expect(made).toEqual(['Tour Manager', 'Driver']);
  });
});

describe('template lists', () => {
  it('start from the eight built-in categories and count items', () => {
    expect(builtInTemplateCategories().map((c) => c.key)).toEqual([
      'salaries', 'per_diems', 'accommodation', 'airfares_ground_transport', 'bus_expenses', 'production_expenses', 'production_rehearsal_expenses', 'misc_expenses',
    ]);
    expect(templateItemCount(template)).toBe(5);
    expect(templateItemCount(null)).toBe(0);
  });

  it('list pre-built templates first, then by name', () => {
    const list = [{ name: 'b' }, { name: 'z', is_system_template: true }, { name: 'a' }];
    expect(sortedTemplates(list).map((t) => t.name)).toEqual(['z', 'a', 'b']);
  });
});
