// The funding sources panel's rules: what each source carries over a scenario's lines and expenses, which
// lines name a source, and the lines' splits once a removed source's parts are cleared.
import { Decimal, sumDecimals } from '../budget/money';
import type { ScenarioLines } from '../budget/model/totals';
import { normalizePayerAllocations } from './budgetPayerSplit';
import { rawParts } from './reimbursements';

type SplitHolder = { payer_allocations?: unknown };

/** The sum of the funding parts naming `sourceId` over the scenario's lines and the expenses given. */
export function allocatedToSource(sourceId: string, lines: ScenarioLines, expenses: readonly SplitHolder[]): Decimal {
  const holders: SplitHolder[] = [...lines.salaries, ...lines.accommodations, ...lines.busExpenses, ...lines.budgetItems, ...expenses];
  return sumDecimals(
    holders.flatMap((h) => (normalizePayerAllocations(h.payer_allocations) ?? []).filter((p) => p.payer === 'funding' && p.funding_source_id === sourceId).map((p) => p.amount)),
  );
}

export type LineEntity = 'SalaryLineItem' | 'AccommodationLineItem' | 'BusExpenseLineItem' | 'BudgetLineItem';

export interface LineNamingSource {
  entity: LineEntity;
  id: string;
  description: string;
  payer_allocations: unknown;
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');
const names = (line: SplitHolder, sourceId: string) => rawParts(line.payer_allocations).some((p) => p.funding_source_id === sourceId);

/** The scenario's lines whose parts name the source, each described as the removal question lists it. */
export function linesNamingSource(lines: ScenarioLines, sourceId: string): LineNamingSource[] {
  const groups: [LineEntity, readonly (SplitHolder & { id: string } & Record<string, unknown>)[], (l: Record<string, unknown>) => string][] = [
    ['SalaryLineItem', lines.salaries, (l) => text(l.crew_name) || 'Salary'],
    ['AccommodationLineItem', lines.accommodations, (l) => text(l.location) || 'Accommodation'],
    ['BusExpenseLineItem', lines.busExpenses, (l) => text(l.expense_type) || 'Bus'],
    ['BudgetLineItem', lines.budgetItems, (l) => text(l.description) || text(l.category) || 'Line'],
  ];
  return groups.flatMap(([entity, list, describe]) =>
    list.filter((l) => names(l, sourceId)).map((l) => ({ entity, id: l.id, description: describe(l), payer_allocations: l.payer_allocations })),
  );
}

/** The split without the parts naming the source (the others exactly as stored); null when none remain. */
export function withoutSource(stored: unknown, sourceId: string): Record<string, unknown>[] | null {
  const kept = rawParts(stored).filter((p) => p.funding_source_id !== sourceId);
  return kept.length > 0 ? kept : null;
}

const lineCount = (n: number) => `${n} line${n === 1 ? '' : 's'}`;

/** The removal question for a source named by lines. */
export function removalMessage(name: string, named: readonly LineNamingSource[]): string {
  const shown = named.slice(0, 3).map((l) => l.description).join(', ') + (named.length > 3 ? ` + ${named.length - 3} more` : '');
  return `"${name}" is attached to ${lineCount(named.length)} (${shown}). Removing the source will also clear its allocations from those lines so the Band Cost figures stay consistent. Continue?`;
}

export const clearedMessage = (n: number) => `Cleared allocations from ${lineCount(n)}`;
