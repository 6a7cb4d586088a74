// Reimbursements due to the band: parts of a scenario's cost lines that a funding source or the promoter
// covers but the band paid upfront. Marking one paid flips its flag and writes the line's whole list back,
// every other part as it was stored.

import { Decimal, parseDecimal, sumDecimals, type DecimalInput } from '../budget/money';
import { busExpenseTypeLabel } from '../budget/model/busExpenseTypes';
import type { ScenarioLines } from '../budget/model/totals';

export type ReimbursedLineEntity = 'SalaryLineItem' | 'AccommodationLineItem' | 'BusExpenseLineItem' | 'BudgetLineItem';

export interface Reimbursement {
  entity: ReimbursedLineEntity;
  lineId: string;
  /** Index of the part in the line's stored list. */
  partIndex: number;
  description: string;
  payer: 'Funding' | 'Promoter';
  sourceName: string | null;
  amount: Decimal;
  paid: boolean;
}

type RawPart = Record<string, unknown>;
type AnyLine = { id: string; payer_allocations?: unknown } & Record<string, unknown>;

const text = (value: unknown) => (typeof value === 'string' ? value : '');

/** The stored parts of a line as written (a list or its JSON text); nothing when unreadable. */
export function rawParts(value: unknown): RawPart[] {
  let list = value;
  if (typeof value === 'string') {
    try {
      list = JSON.parse(value);
    } catch {
      return [];
    }
  }
  return Array.isArray(list) ? list.filter((part): part is RawPart => typeof part === 'object' && part !== null) : [];
}

function describe(entity: ReimbursedLineEntity, line: AnyLine): string {
  const dated = (label: string) => (text(line.date) ? `${label} — ${text(line.date)}` : label);
  switch (entity) {
    case 'SalaryLineItem':
      return (text(line.crew_name) || 'Salary') + (text(line.role) ? ` (${text(line.role)})` : '');
    case 'AccommodationLineItem':
      return dated(text(line.location) || 'Accommodation');
    case 'BusExpenseLineItem':
      return dated(text(line.expense_type) ? busExpenseTypeLabel({ expense_type: text(line.expense_type), custom_expense_type: text(line.custom_expense_type) }) : 'Bus expense');
    default:
      return text(line.description) || text(line.category) || 'Line item';
  }
}

export function reimbursementsOf(lines: ScenarioLines, fundingSources: readonly { id: string; name?: string | null }[]): Reimbursement[] {
  const groups: [ReimbursedLineEntity, readonly AnyLine[]][] = [
    ['SalaryLineItem', lines.salaries as unknown as AnyLine[]],
    ['AccommodationLineItem', lines.accommodations as unknown as AnyLine[]],
    ['BusExpenseLineItem', lines.busExpenses as unknown as AnyLine[]],
    ['BudgetLineItem', lines.budgetItems as unknown as AnyLine[]],
  ];
  return groups.flatMap(([entity, list]) =>
    list.flatMap((line) =>
      rawParts(line.payer_allocations).flatMap((part, partIndex) => {
        const payer = text(part.payer) || 'band';
        if (payer === 'band' || part.paid_upfront_by !== 'band') return [];
        const source = payer === 'funding' ? (fundingSources.find((s) => s.id === part.funding_source_id)?.name ?? '(deleted source)') : null;
        return [
          {
            entity,
            lineId: line.id,
            partIndex,
            description: describe(entity, line),
            payer: payer === 'funding' ? ('Funding' as const) : ('Promoter' as const),
            sourceName: source,
            amount: parseDecimal(part.amount as DecimalInput) ?? Decimal.ZERO,
            paid: part.reimbursement_paid === true,
          },
        ];
      }),
    ),
  );
}

/** The line's list with the one part's mark flipped; the other parts exactly as stored. */
export function withReimbursementFlipped(stored: unknown, partIndex: number): RawPart[] {
  return rawParts(stored).map((part, index) => (index === partIndex ? { ...part, reimbursement_paid: part.reimbursement_paid !== true } : part));
}

export function reimbursementTotals(entries: readonly Reimbursement[]): { due: Decimal; paid: Decimal } {
  return {
    due: sumDecimals(entries.filter((e) => !e.paid).map((e) => e.amount)),
    paid: sumDecimals(entries.filter((e) => e.paid).map((e) => e.amount)),
  };
}
