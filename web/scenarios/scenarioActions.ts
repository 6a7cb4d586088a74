// The scenario bar's writes, through the entity interface: a new scenario (optionally a copy of another,
// with or without its income), a rename, and a delete that hands the scenario's lines back to the default.
import type { QueryClient } from '@tanstack/react-query';
import { LIST_KEYS } from '../budget/page/budgetQueries';
import type { ScenarioRecord } from '../budget/model/records';
import { appClient } from '../app/wiring/appClient';
import { copiesForScenario } from './scenarioCopy';

export const SCENARIO_LINE_ENTITIES = ['SalaryLineItem', 'AccommodationLineItem', 'BusExpenseLineItem', 'BudgetLineItem'] as const;
type CopiedEntity = (typeof SCENARIO_LINE_ENTITIES)[number] | 'Income';

interface Writable {
  filter(query: Record<string, unknown>): Promise<unknown[]>;
  create(record: Record<string, unknown>): Promise<unknown>;
  update(id: string, data: Record<string, unknown>): Promise<unknown>;
}

const entity = (name: CopiedEntity) => appClient.entities[name] as unknown as Writable;

export async function refreshScenarioLists(queryClient: QueryClient, tourId: string): Promise<void> {
  const keys = ['scenarios', ...SCENARIO_LINE_ENTITIES.map((name) => LIST_KEYS[name]), LIST_KEYS.Income];
  await Promise.all(keys.map((key) => queryClient.invalidateQueries({ queryKey: [key, tourId] })));
}

export async function createScenario(input: {
  tourId: string;
  name: string;
  description: string;
  copyFrom: ScenarioRecord | null;
  copyIncome: boolean;
}): Promise<ScenarioRecord> {
  const created = (await appClient.entities.BudgetScenario.create({
    tour_id: input.tourId,
    name: input.name,
    description: input.description,
    is_default: false,
  })) as ScenarioRecord;
  const source = input.copyFrom;
  if (source) {
    const copied: CopiedEntity[] = [...SCENARIO_LINE_ENTITIES, ...(input.copyIncome ? (['Income'] as const) : [])];
    const writes = await Promise.all(
      copied.map(async (name) => {
        const records = (await entity(name).filter({ tour_id: input.tourId })) as Record<string, unknown>[];
        return copiesForScenario(records, source, created.id).map((copy) => () => entity(name).create(copy));
      }),
    );
    await Promise.all(writes.flat().map((write) => write()));
  }
  return created;
}

export async function renameScenario(scenario: ScenarioRecord, name: string): Promise<void> {
  await appClient.entities.BudgetScenario.update(scenario.id, { name });
}

/** The scenario's lines get an empty scenario (the default's); its income and funding stay as they are. */
export async function deleteScenario(scenario: ScenarioRecord, tourId: string): Promise<void> {
  await Promise.all(
    SCENARIO_LINE_ENTITIES.map(async (name) => {
      const lines = (await entity(name).filter({ tour_id: tourId, scenario_id: scenario.id })) as { id: string }[];
      await Promise.all(lines.map((line) => entity(name).update(line.id, { scenario_id: null })));
    }),
  );
  await appClient.entities.BudgetScenario.delete(scenario.id);
}
