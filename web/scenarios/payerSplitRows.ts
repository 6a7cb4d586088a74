// The "Paid by" dialog's rules as plain functions: the button's text, the editable rows of a stored split,
// the remainder a new row takes, the footer's check, and the list a save stores. A save keeps the
// `reimbursement_paid` mark of every part whose payer, source and paid-upfront value did not change, so
// editing an amount never makes a settled reimbursement due again.
import { Decimal, formatAmount, parseDecimal, sumDecimals, toDecimal, type DecimalInput } from '../budget/money';
import { normalizePayerAllocations, splitLineByPayer, validatePayerSplit } from './budgetPayerSplit';
import { rawParts } from './reimbursements';

export interface PayerRow {
  payer: string;
  funding_source_id: string;
  amount: string;
  paid_upfront_by: string;
  paid_upfront_by_name: string;
}

export interface StoredPart {
  payer: string;
  funding_source_id?: string;
  amount: number;
  paid_upfront_by?: string;
  paid_upfront_by_name?: string;
  reimbursement_paid?: boolean;
}

const money = (value: DecimalInput) => '£' + formatAmount(value);

/** "Band" without a split, else the non-zero payers' shares; `marked` when someone other than the band pays. */
export function splitButtonText(allocations: unknown, lineAmount: DecimalInput | null | undefined): { text: string; marked: boolean } {
  const split = splitLineByPayer({ payer_allocations: allocations }, { budgetedAmount: lineAmount });
  if (split.isDefault) return { text: 'Band', marked: false };
  const shown = (
    [
      ['Band', split.bandAmount],
      ['Funded', split.fundingAmount],
      ['Promoter', split.promoterAmount],
    ] as const
  ).filter(([, amount]) => !amount.isZero());
  return { text: shown.map(([label, amount]) => `${label} ${money(amount)}`).join(' · ') || 'Band', marked: !split.fundingAmount.isZero() || !split.promoterAmount.isZero() };
}

export function rowsOfAllocations(value: unknown): PayerRow[] {
  return (normalizePayerAllocations(value) ?? []).map((part) => ({
    payer: part.payer,
    funding_source_id: part.funding_source_id,
    amount: part.amount.toString(),
    paid_upfront_by: part.paid_upfront_by,
    paid_upfront_by_name: part.paid_upfront_by_name,
  }));
}

const rowAmount = (row: PayerRow) => parseDecimal(row.amount) ?? Decimal.ZERO;

/** The line total less the rows' sum, to the cent; 0 when nothing is left. */
export function splitRemainder(lineTotal: DecimalInput | null | undefined, rows: readonly PayerRow[]): Decimal {
  const left = toDecimal(lineTotal).sub(sumDecimals(rows.map(rowAmount))).roundCents();
  return left.isPositive() ? left : Decimal.ZERO;
}

/** A new row of `payer` carrying the remainder; a funding row takes the first source. */
export function newPayerRow(payer: string, lineTotal: DecimalInput | null | undefined, rows: readonly PayerRow[], firstSourceId = ''): PayerRow {
  return {
    payer,
    funding_source_id: payer === 'funding' ? firstSourceId : '',
    amount: splitRemainder(lineTotal, rows).toFixed(2),
    paid_upfront_by: '',
    paid_upfront_by_name: '',
  };
}

/** The footer: "Allocated: £sum / £total" and, when the rows miss the total, "Over by £…" or "Under by £…". */
export function splitFooter(rows: readonly PayerRow[], lineTotal: DecimalInput | null | undefined): { allocated: string; mismatch: string | null } {
  const sum = sumDecimals(rows.map(rowAmount));
  const check = validatePayerSplit(rows.map((r) => ({ payer: r.payer, amount: r.amount })), toDecimal(lineTotal));
  return {
    allocated: `Allocated: ${money(sum)} / ${money(toDecimal(lineTotal))}`,
    mismatch: check ? (check.over ? `Over by ${money(check.delta)}` : `Under by ${money(check.delta.abs())}`) : null,
  };
}

const sameHolder = (part: Record<string, unknown>, saved: StoredPart) =>
  (typeof part.payer === 'string' && part.payer ? part.payer : 'band') === saved.payer &&
  (typeof part.funding_source_id === 'string' ? part.funding_source_id : '') === (saved.funding_source_id ?? '') &&
  (typeof part.paid_upfront_by === 'string' ? part.paid_upfront_by : '') === (saved.paid_upfront_by ?? '');

/**
 * What "Save" stores: the rows as parts (source only for funding rows that have one, the paid-upfront fields
 * only when set, rows of 0 dropped), or null when nothing remains or the band alone pays the whole line.
 * Settled marks of the stored parts carry over to unchanged parts, each stored mark at most once.
 */
export function savedSplit(rows: readonly PayerRow[], lineTotal: DecimalInput | null | undefined, stored: unknown): StoredPart[] | null {
  const parts: StoredPart[] = rows
    .filter((row) => rowAmount(row).isPositive())
    .map((row) => ({
      payer: row.payer,
      ...(row.payer === 'funding' && row.funding_source_id ? { funding_source_id: row.funding_source_id } : {}),
      amount: rowAmount(row).toNumber(),
      ...(row.paid_upfront_by ? { paid_upfront_by: row.paid_upfront_by } : {}),
      ...(row.paid_upfront_by && row.paid_upfront_by_name.trim() ? { paid_upfront_by_name: row.paid_upfront_by_name.trim() } : {}),
    }));
  if (parts.length === 0) return null;
  const sum = sumDecimals(parts.map((p) => Decimal.from(p.amount)));
  if (parts.every((p) => p.payer === 'band') && sum.sub(toDecimal(lineTotal)).abs().compare('0.01') < 0) return null;
  const settled = rawParts(stored).filter((part) => part.reimbursement_paid === true);
  return parts.map((part) => {
    const index = settled.findIndex((old) => sameHolder(old, part));
    if (index < 0) return part;
    settled.splice(index, 1);
    return { ...part, reimbursement_paid: true };
  });
}
