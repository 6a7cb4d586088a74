// Applying a template to one scenario: every item becomes a line at cost 0, unless a line of the same kind and
// name exists (lines made earlier in the same run count). Salaries compare with a crew line's name (else its
// role); the other keys with a budget item of that category and description. Names compare lower-cased and trimmed.
import type { BudgetItemLine, SalaryLine } from '../model/records';
import { spaced, type TemplateData } from './templateTypes';

export const INVALID_TEMPLATE = 'Invalid template data';

export type PlannedLine =
  | { entity: 'SalaryLineItem'; record: Record<string, unknown> }
  | { entity: 'BudgetLineItem'; record: Record<string, unknown> };

export interface TemplatePlan {
  lines: PlannedLine[];
  skipped: string[];
}

const nameKey = (value: unknown) => (typeof value === 'string' ? value.trim().toLowerCase() : '');

export function planTemplate(
  data: unknown,
  existing: { salaries: readonly Pick<SalaryLine, 'crew_name' | 'role'>[]; budgetItems: readonly Pick<BudgetItemLine, 'category' | 'description'>[] },
  target: { tourId: string; scenarioId: string | null },
): TemplatePlan {
  const categories = (data as Partial<TemplateData> | null)?.categories;
  if (!Array.isArray(categories)) throw new Error(INVALID_TEMPLATE);
  const crew = new Set(existing.salaries.map((s) => nameKey(s.crew_name) || nameKey(s.role)));
  const items = new Set(existing.budgetItems.map((b) => `${b.category ?? ''}\u0000${nameKey(b.description)}`));
  const placed = { tour_id: target.tourId, scenario_id: target.scenarioId };
  const plan: TemplatePlan = { lines: [], skipped: [] };
  for (const category of categories) {
    for (const item of Array.isArray(category?.items) ? category.items : []) {
      const description = typeof item?.description === 'string' ? item.description : '';
      if (category.key === 'salaries') {
        if (crew.has(nameKey(description))) {
          plan.skipped.push(description);
          continue;
        }
        crew.add(nameKey(description));
        plan.lines.push({
          entity: 'SalaryLineItem',
          record: {
            ...placed,
            crew_name: description,
            role: description,
            show_day_rate: 0,
            travel_day_rate: 0,
            number_of_show_days: 0,
            number_of_travel_days: 0,
            total_cost: 0,
            notes: item.applies_to ? `Applies to: ${spaced(item.applies_to)}` : '',
          },
        });
        continue;
      }
      const key = `${category.key}\u0000${nameKey(description)}`;
      if (items.has(key)) {
        plan.skipped.push(description);
        continue;
      }
      items.add(key);
      plan.lines.push({
        entity: 'BudgetLineItem',
        record: {
          ...placed,
          category: category.key,
          description,
          unit_cost: 0,
          quantity: 1,
          total_cost: 0,
          vat_treatment: 'no_vat',
          vat_amount: 0,
          notes: item.cost_type ? `Cost type: ${spaced(item.cost_type)}` : '',
        },
      });
    }
  }
  return plan;
}

export function templateAppliedMessage(created: number, skipped: number): string {
  return skipped > 0 ? `Added ${created} items. Skipped ${skipped} duplicate(s).` : `Added ${created} budget items.`;
}

/** Creates the planned lines in order, stopping at the first failing write (what was created stays). */
export async function createPlannedLines(plan: TemplatePlan, create: (line: PlannedLine) => Promise<unknown>): Promise<number> {
  let created = 0;
  for (const line of plan.lines) {
    await create(line);
    created += 1;
  }
  return created;
}
