// Which records belong to the chosen scenario: the same rule for the four kinds of line and for income.

type ScenarioScoped = { scenario_id?: unknown; order?: unknown };

/** An empty scenario id — "", null or absent — puts a record in the tour's default scenario. */
export function hasNoScenario(record: { scenario_id?: unknown }): boolean {
  return record.scenario_id === undefined || record.scenario_id === null || record.scenario_id === '';
}

/** The scenario id a writer stores: the chosen one, or null (never ""). */
export function storedScenarioId(scenarioId: string | null | undefined): string | null {
  return scenarioId ? scenarioId : null;
}

function orderOf(record: ScenarioScoped): number {
  const value = Number(record.order);
  return Number.isFinite(value) ? value : 0;
}

/**
 * The records of a scenario, by `order`: with a scenario chosen its own records, plus the records without
 * scenario when it is the default; with none chosen, the records without scenario.
 */
export function linesOfScenario<R extends ScenarioScoped>(records: readonly R[], scenarioId: string | null | undefined, isDefault: boolean): R[] {
  const chosen = scenarioId || null;
  const kept = records.filter((record) =>
    chosen === null ? hasNoScenario(record) : record.scenario_id === chosen || (isDefault && hasNoScenario(record)),
  );
  return kept.map((record, index) => ({ record, index }))
    .sort((a, b) => orderOf(a.record) - orderOf(b.record) || a.index - b.index)
    .map(({ record }) => record);
}

/** The four kinds of line of one scenario, each by `linesOfScenario`. */
export function scenarioLinesOf<S, A, B, I>(
  rows: { salaries?: readonly S[]; accommodations?: readonly A[]; busExpenses?: readonly B[]; budgetItems?: readonly I[] },
  scenarioId: string | null | undefined,
  isDefault: boolean,
): { salaries: S[]; accommodations: A[]; busExpenses: B[]; budgetItems: I[] } {
  const of = <R,>(list: readonly R[] | undefined) => linesOfScenario((list ?? []) as readonly (R & { scenario_id?: unknown; order?: unknown })[], scenarioId, isDefault) as R[];
  return { salaries: of(rows.salaries), accommodations: of(rows.accommodations), busExpenses: of(rows.busExpenses), budgetItems: of(rows.budgetItems) };
}
