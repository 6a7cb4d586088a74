// Template reads and writes over the entity interface, and applying one to a scenario.
import { appClient } from '../../app/wiring/appClient';
import type { EntityRecord } from '../../store/entityMap';
import { createPlannedLines, planTemplate } from './applyTemplate';

export type TemplateRecord = EntityRecord<'BudgetTemplate'>;
export const TEMPLATE_KEYS = { all: ['budget-templates'], user: ['user-budget-templates'], system: ['system-budget-templates'] } as const;

type Api = {
  list(): Promise<TemplateRecord[]>;
  filter(query: Record<string, unknown>): Promise<Record<string, unknown>[]>;
  create(record: Record<string, unknown>): Promise<unknown>;
  update(id: string, data: Record<string, unknown>): Promise<unknown>;
  delete(id: string): Promise<unknown>;
};
const api = (entity: 'BudgetTemplate' | 'BudgetLineItem' | 'SalaryLineItem') => appClient.entities[entity] as unknown as Api;

/** Every template the user may read: the pre-built ones and those of the artists they reach. */
export const listTemplates = () => api('BudgetTemplate').list();
export const saveTemplate = (id: string | null, record: Record<string, unknown>) => (id ? api('BudgetTemplate').update(id, record) : api('BudgetTemplate').create(record));
export const deleteTemplate = (id: string) => api('BudgetTemplate').delete(id);

/** Applies the template's items to the scenario; answers how many lines were made and which were skipped. */
export async function applyTemplateToScenario(template: TemplateRecord, tourId: string, scenarioId: string | null) {
  const scenarioRows = async (entity: 'BudgetLineItem' | 'SalaryLineItem') =>
    (await api(entity).filter({ tour_id: tourId })).filter((row) => (row.scenario_id ?? null) === (scenarioId ?? null));
  const [budgetItems, salaries] = await Promise.all([scenarioRows('BudgetLineItem'), scenarioRows('SalaryLineItem')]);
  const plan = planTemplate(template.template_data, { salaries, budgetItems }, { tourId, scenarioId });
  const created = await createPlannedLines(plan, (line) => api(line.entity).create(line.record));
  if (plan.skipped.length > 0) console.log(`[TemplateSelector] Skipped ${plan.skipped.length} duplicate items:`, plan.skipped);
  return { created, skipped: plan.skipped.length };
}
