// What actually arrived for a show: the fee received, the agent commission paid and the withholding tax
// withheld, each as paid and in GBP at the rate of the payment day; and the planned figures they are
// measured against.

import { Decimal, toDecimal, toStoredAmount, type DecimalInput } from '../budget/money';
import { entryNet } from '../budget/model/profit';
import type { IncomeRecord } from '../budget/model/records';

export const ACTUAL_RECEIPT_KINDS = ['received', 'agent', 'wht'] as const;
export type ReceiptKind = (typeof ACTUAL_RECEIPT_KINDS)[number];

/** The stem of the five fields of a kind: actual_received_…, actual_agent_commission_…, actual_wht_…. */
export const RECEIPT_FIELD_STEM: Record<ReceiptKind, string> = {
  received: 'actual_received',
  agent: 'actual_agent_commission',
  wht: 'actual_wht',
};

export interface PaidReceipt {
  amount: DecimalInput;
  currency: string;
  /** GBP per unit of `currency` on `dateUsed`; 1 and no day for GBP. */
  rate: number;
  dateUsed: string | null;
}

/** The five fields of one kind, written together: `_gbp` rounded to the cent, the rest as paid. */
export function receiptFields(kind: ReceiptKind, paid: PaidReceipt): Record<string, number | string | null> {
  const stem = RECEIPT_FIELD_STEM[kind];
  const local = Decimal.from(paid.amount);
  const inGbp = paid.currency === 'GBP';
  return {
    [`${stem}_gbp`]: inGbp ? local.toNumber() : toStoredAmount(local.mul(paid.rate)),
    [`${stem}_local`]: local.toNumber(),
    [`${stem}_currency`]: inGbp ? 'GBP' : paid.currency,
    [`${stem}_rate`]: inGbp ? 1 : paid.rate,
    [`${stem}_rate_date`]: inGbp ? null : paid.dateUsed,
  };
}

/** A receipt as typed: a non-negative number, else null (nothing is saved). */
export function typedReceiptAmount(text: string): Decimal | null {
  const trimmed = text.trim();
  if (!/^\d+(\.\d+)?$|^\.\d+$/.test(trimmed)) return null;
  return Decimal.from(trimmed.startsWith('.') ? '0' + trimmed : trimmed);
}

/**
 * One kind of receipt as stored. `gbp` is null while nothing is recorded: an empty field, or the 0 the
 * income form stores for an empty "Final Received Fee" (a receipt typed here always has its currency).
 */
export function receiptOf(income: IncomeRecord, kind: ReceiptKind) {
  const stem = RECEIPT_FIELD_STEM[kind];
  const field = (suffix: string) => (income as Record<string, unknown>)[`${stem}_${suffix}`];
  const stored = field('gbp');
  const gbp = stored === null || stored === undefined || stored === '' ? null : toDecimal(stored as DecimalInput);
  const typed = Boolean(field('currency'));
  return {
    gbp: gbp && (typed || !gbp.isZero()) ? gbp : null,
    local: field('local') as number | null | undefined,
    currency: (field('currency') as string | null | undefined) ?? null,
    rate: field('rate') as number | null | undefined,
    rateDate: (field('rate_date') as string | null | undefined) ?? null,
  };
}

export interface PlannedFigures {
  guaranteedAmount: Decimal;
  potentialAmount: Decimal;
  guaranteedNet: Decimal;
  potentialNet: Decimal;
}

/**
 * The planned figures of an entry: its fees as stored when either split fee is above 0, otherwise `amount`
 * (older records) as guaranteed; its net in GBP by the budget summary's rule (`entryNet`), so an entry
 * without a net split (older records, merchandise pushes) is measured against the net the summary counts.
 */
export function plannedFigures(income: IncomeRecord): PlannedFigures {
  const net = entryNet(income);
  const split = [income.guaranteed_amount, income.potential_amount].some((value) => toDecimal(value).isPositive());
  return {
    guaranteedAmount: split ? toDecimal(income.guaranteed_amount) : toDecimal(income.amount),
    potentialAmount: split ? toDecimal(income.potential_amount) : Decimal.ZERO,
    guaranteedNet: net.guaranteed,
    potentialNet: net.potential,
  };
}

/**
 * "Net Received": received less the commission paid and the tax withheld, and its difference to the
 * planned net (guaranteed when the entry has a guaranteed part); null while nothing actual is recorded.
 */
export function netReceived(income: IncomeRecord): { net: Decimal; difference: Decimal } | null {
  const [received, agent, wht] = ACTUAL_RECEIPT_KINDS.map((kind) => receiptOf(income, kind).gbp);
  if (received === null && agent === null && wht === null) return null;
  const net = (received ?? Decimal.ZERO).sub(agent ?? Decimal.ZERO).sub(wht ?? Decimal.ZERO);
  const planned = plannedFigures(income);
  const target = planned.guaranteedAmount.isPositive() || planned.guaranteedNet.isPositive() ? planned.guaranteedNet : planned.potentialNet;
  return { net, difference: net.sub(target).roundCents() };
}
