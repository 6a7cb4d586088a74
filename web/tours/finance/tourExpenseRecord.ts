// The record the tour detail page's expense form writes: `amount` in GBP at the rate the assistant gave,
// the paid currency in `currency`, and the day in both `expense_date` (what every reader prefers) and `date`.
import { Decimal, parseDecimal, sumDecimals, toStoredAmount } from '../../budget/money';

export interface TourExpenseFormValues {
  date: string;
  paymentMethod: string;
  customPaymentMethod: string;
  category: string;
  description: string;
  netAmount: string;
  vatAmount: string;
  currency: string;
  location: string;
  receiptUrl: string;
}

/** The rate in the assistant's answer: the first number in it, or null when it has none (or a non-positive one). */
export function rateInAnswer(answer: unknown): Decimal | null {
  const text = typeof answer === 'string' ? answer : typeof answer === 'number' ? String(answer) : '';
  const match = /\d+(?:\.\d+)?/.exec(text);
  const rate = match ? parseDecimal(match[0]) : null;
  return rate?.isPositive() ? rate : null;
}

export class MissingRateError extends Error {
  constructor(currency: string) {
    super(`Could not get an exchange rate for ${currency}; the expense was not saved.`);
    this.name = 'MissingRateError';
  }
}

/**
 * The expense to write; `rate` is 1 for GBP and the assistant's rate otherwise. Without a usable rate a foreign
 * expense is refused (it would otherwise be stored as costing nothing).
 */
export function tourExpenseRecord(tourId: string, form: TourExpenseFormValues, rate: Decimal | null) {
  const currency = form.currency || 'GBP';
  const vatCounts = form.vatAmount.trim() !== '';
  const net = parseDecimal(form.netAmount) ?? Decimal.ZERO;
  const vat = vatCounts ? (parseDecimal(form.vatAmount) ?? Decimal.ZERO) : Decimal.ZERO;
  const effectiveRate = currency === 'GBP' ? Decimal.from(1) : rate;
  if (!effectiveRate) throw new MissingRateError(currency);
  return {
    tour_id: tourId,
    date: form.date,
    expense_date: form.date,
    payment_method: form.paymentMethod,
    custom_payment_method: form.paymentMethod === 'other' ? form.customPaymentMethod.trim() : null,
    category: form.category,
    description: form.description.trim(),
    amount_net: net.toNumber(),
    vat_amount: vat.toNumber(),
    amount: toStoredAmount(sumDecimals([net, vat]).mul(effectiveRate)),
    currency,
    exchange_rate_to_gbp: effectiveRate.toNumber(),
    location: form.location.trim() || null,
    receipt_url: form.receiptUrl || null,
  };
}

export const CATEGORY_EMOJI: Readonly<Record<string, string>> = {
  salaries: '👥',
  per_diems: '💰',
  accommodation: '🏨',
  airfares_ground_transport: '✈️',
  bus_expenses: '🚌',
  misc_expenses: '📦',
  production_expenses: '🎭',
  production_rehearsal_expenses: '🎸',
};
