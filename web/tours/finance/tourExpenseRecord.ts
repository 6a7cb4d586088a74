// The record the tour detail page's expense form writes: `amount` in GBP at the rate the assistant gave,
// the paid currency in `currency`, and the day in both `expense_date` (what every reader prefers) and `date`.
import { Decimal, parseDecimal, sumDecimals, toDecimal, toStoredAmount } from '../../budget/money';
import type { ExpenseRecord } from '../../budget/model/records';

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

const text = (value: unknown) => (value === null || value === undefined ? '' : String(value));

/** A new expense: today, paid by credit card in GBP, a misc expense. */
export function emptyTourExpenseForm(today: string): TourExpenseFormValues {
  return {
    date: today, paymentMethod: 'credit_card', customPaymentMethod: '', category: 'misc_expenses', description: '',
    netAmount: '', vatAmount: '', currency: 'GBP', location: '', receiptUrl: '',
  };
}

/**
 * A stored expense in the form: its day as every reader takes it, the amount as paid (an expense from the road
 * dashboard keeps it in `original_*`, with `amount` in GBP) and VAT only when some was paid.
 */
export function tourExpenseFormOf(expense: Partial<ExpenseRecord>, today: string): TourExpenseFormValues {
  const vatPaid = toDecimal(expense.vat_amount).isPositive();
  const paidInPounds = !expense.original_currency && (!expense.currency || expense.currency === 'GBP');
  return {
    date: text(expense.expense_date) || text(expense.date) || today,
    paymentMethod: text(expense.payment_method) || 'credit_card',
    customPaymentMethod: text(expense.custom_payment_method),
    category: text(expense.category) || 'misc_expenses',
    description: text(expense.description),
    netAmount: text(expense.amount_net ?? expense.original_amount ?? (paidInPounds ? expense.amount : null)),
    vatAmount: vatPaid ? text(expense.vat_amount) : '',
    currency: text(expense.original_currency) || text(expense.currency) || 'GBP',
    location: text(expense.location),
    receiptUrl: text(expense.receipt_url),
  };
}

/** Net plus VAT in the currency as paid; VAT counts only while its field holds a value. */
export function tourExpenseTotal(form: Pick<TourExpenseFormValues, 'netAmount' | 'vatAmount'>): Decimal {
  const net = parseDecimal(form.netAmount) ?? Decimal.ZERO;
  const vat = form.vatAmount.trim() !== '' ? (parseDecimal(form.vatAmount) ?? Decimal.ZERO) : Decimal.ZERO;
  return sumDecimals([net, vat]);
}

/** What the assistant is asked for the day's rate of `currency`. */
export const rateQuestion = (currency: string): string =>
  `What is the current exchange rate from ${currency} to GBP as shown on Google? Return ONLY a number with no additional text.`;

/**
 * The rate in the assistant's answer (its text, or the answer itself when it is plain text or a number): the
 * first number in it, or null when it has none (or a non-positive one).
 */
export function rateInAnswer(answer: unknown): Decimal | null {
  const reply = answer !== null && typeof answer === 'object' ? ((answer as { text?: unknown; content?: unknown }).text ?? (answer as { content?: unknown }).content) : answer;
  const text = typeof reply === 'string' ? reply : typeof reply === 'number' ? String(reply) : '';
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
  const net = parseDecimal(form.netAmount) ?? Decimal.ZERO;
  const vat = tourExpenseTotal(form).sub(net);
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
    amount: toStoredAmount(net.add(vat).mul(effectiveRate)),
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

/**
 * The record a submitted form saves: a GBP expense at once, any other currency at the rate the assistant
 * answers `ask` with. Throws `MissingRateError` (nothing to save) when that answer holds no rate.
 */
export async function tourExpenseToSave(tourId: string, form: TourExpenseFormValues, ask: (prompt: string) => Promise<unknown>) {
  const currency = form.currency || 'GBP';
  const rate = currency === 'GBP' ? null : rateInAnswer(await ask(rateQuestion(currency)));
  return tourExpenseRecord(tourId, form, rate);
}
