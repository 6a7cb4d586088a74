// The tour's scenarios, with the default one made when a budget view first reads them online, and the
// scenario the page works on.
import { appClient } from '../../store/appClient';
import type { ScenarioRecord } from '../model/records';
import { defaultScenarioId } from '../model/defaultScenarioId';

const creatingKey = (tourId: string) => `creating_scenario_${tourId}`;
export const chosenScenarioKey = (tourId: string) => `budget_scenario_${tourId}`;

const isOnline = () => typeof navigator === 'undefined' || navigator.onLine !== false;

async function readScenarios(tourId: string): Promise<ScenarioRecord[]> {
  return (await appClient.entities.BudgetScenario.filter({ tour_id: tourId })) as ScenarioRecord[];
}

/**
 * The tour's scenarios; when it has none, the device is online and the reader may change the budget
 * (`mayCreate`), its default scenario is created. Its id is derived from the tour id, so two devices (or tour
 * creation and this page) make the same record. A reader who may not change the budget only reads: a create
 * the backend refuses would wait in the queue as a failure they cannot fix.
 */
export async function ensureDefaultScenario(tourId: string, mayCreate = true): Promise<ScenarioRecord[]> {
  const existing = await readScenarios(tourId);
  if (existing.length > 0 || !isOnline() || !mayCreate) return existing;
  if (sessionStorage.getItem(creatingKey(tourId)) === 'true') return readScenarios(tourId);
  sessionStorage.setItem(creatingKey(tourId), 'true');
  try {
    const again = await readScenarios(tourId);
    if (again.length > 0) return again;
    const id = await defaultScenarioId(tourId);
    const created = (await appClient.entities.BudgetScenario.create({ id, tour_id: tourId, name: 'Default Budget', is_default: true })) as ScenarioRecord;
    return [created];
  } catch (error) {
    console.warn('[TourBudget] default scenario not created:', error instanceof Error ? error.message : String(error));
    return readScenarios(tourId);
  } finally {
    sessionStorage.removeItem(creatingKey(tourId));
  }
}

/** The scenario to open: the stored choice when it is one of the tour's, else the default, else the first. */
export function initialScenarioId(tourId: string, scenarios: readonly ScenarioRecord[]): string | null {
  if (scenarios.length === 0) return null;
  const stored = localStorage.getItem(chosenScenarioKey(tourId));
  const pick = scenarios.find((s) => s.id === stored) ?? scenarios.find((s) => s.is_default) ?? scenarios[0];
  localStorage.setItem(chosenScenarioKey(tourId), pick.id);
  return pick.id;
}
