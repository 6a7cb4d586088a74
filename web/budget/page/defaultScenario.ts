// The tour's scenarios, with the default one made when a budget view first reads them online, and the
// scenario the page works on.
import { appClient } from '../../app/wiring/appClient';
import type { ScenarioRecord } from '../model/records';
import { defaultScenarioId } from '../model/defaultScenarioId';
import { discardRefusedRecord } from '../../store/sync/refusals';
import { mayEditBudget } from './budgetAccessReads';

const creatingKey = (tourId: string) => `creating_scenario_${tourId}`;
export const chosenScenarioKey = (tourId: string) => `budget_scenario_${tourId}`;

const isOnline = () => typeof navigator === 'undefined' || navigator.onLine !== false;

async function readScenarios(tourId: string): Promise<ScenarioRecord[]> {
  return (await appClient.entities.BudgetScenario.filter({ tour_id: tourId })) as ScenarioRecord[];
}

/**
 * The tour's scenarios; when it has none, the device is online and the signed-in user may edit the budget, its
 * default scenario is created. Its id is derived from the tour id, so two devices (or tour creation and this
 * page) make the same record. Anyone else only reads: their create would be refused. A create that fails leaves
 * nothing on the device (no refused record waiting in the queue), and the answer is a fresh read.
 * `mayCreate` decides the right; tests hand in their own.
 */
export async function ensureDefaultScenario(tourId: string, mayCreate: (tourId: string) => Promise<boolean> = mayEditBudget): Promise<ScenarioRecord[]> {
  const existing = await readScenarios(tourId);
  if (existing.length > 0 || !isOnline()) return existing;
  if (sessionStorage.getItem(creatingKey(tourId)) === 'true') return readScenarios(tourId);
  if (!(await mayCreate(tourId))) return existing;
  sessionStorage.setItem(creatingKey(tourId), 'true');
  const id = await defaultScenarioId(tourId);
  try {
    const again = await readScenarios(tourId);
    if (again.length > 0) return again;
    const created = (await appClient.entities.BudgetScenario.create({ id, tour_id: tourId, name: 'Default Budget', is_default: true })) as ScenarioRecord;
    return [created];
  } catch (error) {
    console.warn('[TourBudget] default scenario not created:', error instanceof Error ? error.message : String(error));
    await discardRefusedRecord('budgets', id).catch(() => 0);
    return readScenarios(tourId);
  } finally {
    sessionStorage.removeItem(creatingKey(tourId));
  }
}

/** The one read of a tour's scenarios (["scenarios", tourId]) every page shares; callers add their timing. */
export const scenariosQuery = (tourId: string) => ({ queryKey: ['scenarios', tourId], queryFn: () => ensureDefaultScenario(tourId) }) as const;

/** The scenario to open: the stored choice when it is one of the tour's, else the default, else the first. */
export function initialScenarioId(tourId: string, scenarios: readonly ScenarioRecord[]): string | null {
  if (scenarios.length === 0) return null;
  const stored = localStorage.getItem(chosenScenarioKey(tourId));
  const pick = scenarios.find((s) => s.id === stored) ?? scenarios.find((s) => s.is_default) ?? scenarios[0];
  localStorage.setItem(chosenScenarioKey(tourId), pick.id);
  return pick.id;
}
