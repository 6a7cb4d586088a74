// Copying a scenario: every record of the source scenario (its own, plus those without scenario when it is
// the default) becomes a new record of the new scenario with all its fields but its identity and times.

import { linesOfScenario } from '../budget/model/scenarioLines';

/** Fields a copy never carries over: the record's identity, times and creator. */
const NOT_COPIED = new Set(['id', 'created_date', 'updated_date', 'created_at', 'updated_at', 'created_by']);

type Scoped = { scenario_id?: unknown } & Record<string, unknown>;

export function copiesForScenario<R extends Scoped>(records: readonly R[], source: { id: string; is_default?: boolean | null }, newScenarioId: string): Record<string, unknown>[] {
  return linesOfScenario(records, source.id, Boolean(source.is_default)).map((record) => {
    const copy: Record<string, unknown> = {};
    for (const [field, value] of Object.entries(record)) if (!NOT_COPIED.has(field)) copy[field] = value;
    copy.scenario_id = newScenarioId;
    return copy;
  });
}

/** The question asked before a scenario is deleted. */
export function deleteScenarioQuestion(name: string | null | undefined): string {
  return `Delete scenario "${name ?? ''}"? Budget items will be moved back to the Default Budget.`;
}
