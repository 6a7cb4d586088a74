// Who pays for a cost line or an expense: the band, a funding source or the promoter. A line without parts is
// paid by the band in full. Amounts are exact decimals; only scaling rounds (to the cent).
import { Decimal, type DecimalInput, parseDecimal, sumDecimals, toDecimal } from '../budget/money';

export const PAYERS = ['band', 'funding', 'promoter'] as const;
export type Payer = (typeof PAYERS)[number];
export const PAID_UPFRONT_BY = ['band', 'individual', 'promoter', 'other'] as const;

export interface PayerPart {
  payer: string;
  funding_source_id: string;
  amount: Decimal;
  paid_upfront_by: string;
  paid_upfront_by_name: string;
  reimbursement_paid?: boolean;
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

/** The parts of a stored split (a list or its JSON text); nothing for empty or unreadable values. */
export function normalizePayerAllocations(value: unknown): PayerPart[] | null {
  if (value === null || value === undefined || value === '') return null;
  let list = value;
  if (typeof value === 'string') {
    try {
      list = JSON.parse(value);
    } catch {
      return null;
    }
  }
  if (!Array.isArray(list) || list.length === 0) return null;
  return list
    .filter((part): part is Record<string, unknown> => typeof part === 'object' && part !== null)
    .map((part) => ({
      payer: text(part.payer) || 'band',
      funding_source_id: text(part.funding_source_id),
      amount: parseDecimal(part.amount as DecimalInput) ?? Decimal.ZERO,
      paid_upfront_by: text(part.paid_upfront_by),
      paid_upfront_by_name: text(part.paid_upfront_by_name),
      ...(part.reimbursement_paid === true ? { reimbursement_paid: true } : {}),
    }))
    .filter((part) => part.amount.isPositive());
}

/** Parts rescaled from one total to another, each to the cent; nothing without parts or with a zero total. */
export function scaleAllocations(parts: readonly PayerPart[] | null, fromTotal: DecimalInput, toTotal: DecimalInput): PayerPart[] | null {
  const from = parseDecimal(fromTotal);
  if (!parts || parts.length === 0 || from === null || from.isZero()) return null;
  const to = toDecimal(toTotal);
  return parts.map((part) => ({ ...part, amount: part.amount.mul(to).div(from, 2) }));
}

export type SplitScope = 'budgeted' | 'actual';

export interface LineSplit {
  total: Decimal;
  bandAmount: Decimal;
  fundingAmount: Decimal;
  promoterAmount: Decimal;
  perSource: Record<string, Decimal>;
  allocations: PayerPart[];
  isDefault: boolean;
}

const BAND_ONLY_TOLERANCE = '0.005';

function addTo(record: Record<string, Decimal>, key: string, amount: Decimal): void {
  record[key] = (record[key] ?? Decimal.ZERO).add(amount);
}

export function splitLineByPayer(
  line: { payer_allocations?: unknown; payer_allocations_actual?: unknown },
  options: { scope?: SplitScope; budgetedAmount?: DecimalInput | null; actualAmount?: DecimalInput | null } = {},
): LineSplit {
  const scope = options.scope ?? 'budgeted';
  const budgeted = toDecimal(options.budgetedAmount);
  const total = scope === 'actual' ? toDecimal(options.actualAmount) : budgeted;
  let parts = scope === 'actual' ? normalizePayerAllocations(line.payer_allocations_actual) : normalizePayerAllocations(line.payer_allocations);
  if (scope === 'actual' && !parts?.length) parts = scaleAllocations(normalizePayerAllocations(line.payer_allocations), budgeted, total);
  if (!parts?.length) {
    const band: PayerPart = { payer: 'band', funding_source_id: '', amount: total, paid_upfront_by: '', paid_upfront_by_name: '' };
    return { total, bandAmount: total, fundingAmount: Decimal.ZERO, promoterAmount: Decimal.ZERO, perSource: {}, allocations: [band], isDefault: true };
  }
  let band = Decimal.ZERO;
  let funding = Decimal.ZERO;
  let promoter = Decimal.ZERO;
  const perSource: Record<string, Decimal> = {};
  for (const part of parts) {
    if (part.payer === 'funding') {
      funding = funding.add(part.amount);
      if (part.funding_source_id) addTo(perSource, part.funding_source_id, part.amount);
    } else if (part.payer === 'promoter') {
      promoter = promoter.add(part.amount);
    } else {
      band = band.add(part.amount);
    }
  }
  const remainder = total.sub(band).sub(funding).sub(promoter);
  if (remainder.compare(BAND_ONLY_TOLERANCE) > 0) band = band.add(remainder);
  return { total, bandAmount: band, fundingAmount: funding, promoterAmount: promoter, perSource, allocations: parts, isDefault: false };
}

export interface AggregateSplit {
  totalRunCost: Decimal;
  bandCost: Decimal;
  externallyFunded: Decimal;
  perSource: Record<string, Decimal>;
}

export function aggregatePayerSplit<L extends { payer_allocations?: unknown; payer_allocations_actual?: unknown }>(
  lines: readonly L[],
  amountOf: (line: L) => DecimalInput | null | undefined,
  options: { scope?: SplitScope; actualAmountOf?: (line: L) => DecimalInput | null | undefined } = {},
): AggregateSplit {
  const result: AggregateSplit = { totalRunCost: Decimal.ZERO, bandCost: Decimal.ZERO, externallyFunded: Decimal.ZERO, perSource: {} };
  for (const line of lines) {
    const budgetedAmount = amountOf(line);
    const actualAmount = options.actualAmountOf ? options.actualAmountOf(line) : budgetedAmount;
    const split = splitLineByPayer(line, { scope: options.scope, budgetedAmount, actualAmount });
    result.totalRunCost = result.totalRunCost.add(split.total);
    result.bandCost = result.bandCost.add(split.bandAmount);
    result.externallyFunded = result.externallyFunded.add(split.fundingAmount).add(split.promoterAmount);
    for (const [source, amount] of Object.entries(split.perSource)) addTo(result.perSource, source, amount);
  }
  return result;
}

export interface SplitMismatch {
  sum: Decimal;
  lineTotal: Decimal;
  delta: Decimal;
  over: boolean;
}

/** Nothing when the parts add up to the line total (within a cent), else by how much they miss it. */
export function validatePayerSplit(value: unknown, lineTotal: DecimalInput): SplitMismatch | null {
  const parts = normalizePayerAllocations(value);
  if (!parts?.length) return null;
  const sum = sumDecimals(parts.map((p) => p.amount));
  const total = toDecimal(lineTotal);
  const delta = sum.sub(total).roundCents();
  if (delta.abs().compare('0.01') < 0) return null;
  return { sum, lineTotal: total, delta, over: delta.isPositive() };
}

/** What the sources excluded from the management commission cover. */
export function fundingExcludedFromCommission(
  sources: readonly { id: string; exclude_from_mgmt_comm?: boolean | null }[],
  perSource: Readonly<Record<string, Decimal>>,
): Decimal {
  return sumDecimals(sources.filter((s) => s.exclude_from_mgmt_comm === true).map((s) => perSource[s.id] ?? Decimal.ZERO));
}

export interface FundingStatus {
  agreed: Decimal;
  allocated: Decimal;
  received: Decimal;
  outstanding: Decimal;
  overAllocated: boolean;
}

export function fundingSourceStatus(
  source: { amount_agreed_gbp?: DecimalInput | null; amount_received_gbp?: DecimalInput | null },
  allocated: DecimalInput,
): FundingStatus {
  const agreed = toDecimal(source.amount_agreed_gbp);
  const received = toDecimal(source.amount_received_gbp);
  const outstanding = agreed.sub(received);
  const given = toDecimal(allocated);
  return {
    agreed,
    allocated: given,
    received,
    outstanding: outstanding.isNegative() ? Decimal.ZERO : outstanding,
    overAllocated: given.compare(agreed.add('0.01')) > 0,
  };
}
