// The expense dialog's form as plain data: its starting values, how a receipt reading fills it, and the
// expense it hands over once the rate is known. Amounts are exact decimals; the GBP amount is rounded to the
// cent where it is stored.
import { Decimal, parseDecimal, toStoredAmount } from '../money';
import type { ExpenseRecord } from '../model/records';
import type { ReceiptPrefill } from '../../road/receipts/receiptReading';
import { amountAsPaid, conversionRate, type PaidFields } from '../../road/expenses/amountAsPaid';

export const PAYMENT_METHODS = [
  { value: 'cash', label: 'Cash' },
  { value: 'credit_card', label: 'Credit Card' },
  { value: 'debit_card', label: 'Debit Card' },
  { value: 'bank_transfer', label: 'Bank Transfer' },
  { value: 'company_card', label: 'Company Card' },
  { value: 'other', label: 'Other' },
] as const;

export interface ExpenseForm {
  id?: string;
  date: string;
  category: string;
  name: string;
  description: string;
  currency: string;
  netAmount: string;
  vatAmount: string;
  actualGbp: string;
  paymentMethod: string;
  customPaymentMethod: string;
  receiptUrl: string;
  notes: string;
  allocateAfterSave: boolean;
  createNewLine: boolean;
  allocationAmount: string;
}

const text = (value: unknown) => (value === null || value === undefined ? '' : String(value));

/** The form for a new expense (payment method "cash", GBP, misc expenses, today) or for a stored one. */
export function initialExpenseForm(today: string, initial?: Partial<ExpenseRecord> | null): ExpenseForm {
  const i = initial ?? {};
  return {
    id: typeof i.id === 'string' ? i.id : undefined,
    date: text(i.expense_date) || text(i.date) || today,
    category: text(i.category) || 'misc_expenses',
    name: text(i.vendor) || text(i.name),
    description: text(i.description),
    currency: text(i.original_currency) || text(i.currency) || 'GBP',
    netAmount: text(i.amount_net ?? (i.original_amount ?? (i.id ? i.amount : ''))),
    vatAmount: text(i.vat_amount),
    actualGbp: '',
    paymentMethod: text(i.payment_method) || 'cash',
    customPaymentMethod: text(i.custom_payment_method),
    receiptUrl: text(i.receipt_url),
    notes: text(i.notes),
    allocateAfterSave: false,
    createNewLine: false,
    allocationAmount: '',
  };
}

/** The form after a receipt was read: every field the reading table names takes its prefill. */
export function withPrefill(form: ExpenseForm, prefill: ReceiptPrefill): ExpenseForm {
  return {
    ...form,
    date: prefill.date,
    name: prefill.name,
    category: prefill.category,
    paymentMethod: prefill.paymentMethod,
    netAmount: prefill.netAmount,
    vatAmount: prefill.vatAmount,
    currency: prefill.currency,
    description: prefill.description,
    receiptUrl: prefill.receiptUrl,
  };
}

const amountOf = (value: string) => parseDecimal(value) ?? Decimal.ZERO;

/** Net plus VAT in the currency as paid (an unreadable field counts 0). */
export function expenseGross(form: Pick<ExpenseForm, 'netAmount' | 'vatAmount'>): Decimal {
  return amountOf(form.netAmount).add(amountOf(form.vatAmount));
}

/** The GBP amount: the typed bank figure when above 0, else the gross at the rate, to the cent. */
export function expenseAmountGbp(form: Pick<ExpenseForm, 'netAmount' | 'vatAmount' | 'actualGbp' | 'currency'>, rate: Decimal): number {
  // The bank figure is asked only for a foreign currency; one left over from before a switch to GBP is ignored.
  const actual = form.currency === 'GBP' ? null : parseDecimal(form.actualGbp);
  if (actual?.isPositive()) return toStoredAmount(actual);
  return toStoredAmount(expenseGross(form).mul(rate));
}

/** What the dialog hands over when it saves. */
export interface ExpenseSubmission {
  expense: Partial<ExpenseRecord>;
  allocateAfterSave: boolean;
  newLineCategory: string | null;
  scenarioId: string | null;
  allocationAmount: number | null;
}

/** A field of the paid currency, kept only when it is a figure other than 0 (empty otherwise). */
function paidFigure(value: string): number | null {
  const figure = parseDecimal(value);
  return figure && !figure.isZero() ? figure.toNumber() : null;
}

export function expenseSubmission(form: ExpenseForm, rate: Decimal, scenarioId: string | null): ExpenseSubmission {
  const allocation = parseDecimal(form.allocationAmount);
  return {
    expense: {
      ...(form.id ? { id: form.id } : {}),
      category: form.category,
      description: form.description.trim() || form.name.trim(),
      vendor: form.name.trim(),
      amount: expenseAmountGbp(form, rate),
      amount_net: paidFigure(form.netAmount),
      vat_amount: paidFigure(form.vatAmount),
      currency: form.currency,
      exchange_rate_to_gbp: rate.toNumber(),
      expense_date: form.date,
      payment_method: form.paymentMethod,
      custom_payment_method: form.paymentMethod === 'other' ? form.customPaymentMethod.trim() : null,
      receipt_url: form.receiptUrl || null,
      notes: form.notes.trim() || null,
    },
    allocateAfterSave: form.allocateAfterSave,
    newLineCategory: form.createNewLine ? form.category : null,
    scenarioId,
    allocationAmount: form.createNewLine && allocation?.isPositive() ? toStoredAmount(allocation) : null,
  };
}

/** What the dialog asks when the service gives no rate: its text and the answer it starts from. */
export interface RateAsked {
  text: string;
  /** The tour's own latest rate for the currency, filled in for the user to keep or change; else empty. */
  initial: string;
}

/**
 * The rate question for a currency whose rate the service could not give. The tour's own rate for that
 * currency, when it has one, is named and filled in; no example figure is shown, since one figure would read
 * as the rate of whatever currency is asked about.
 */
export function rateQuestion(currency: string, tourRate: Decimal | null = null): RateAsked {
  const asked = `Could not fetch exchange rate. Please enter ${currency} to GBP rate`;
  if (!tourRate) return { text: `${asked} (how many GBP one ${currency} is worth):`, initial: '' };
  return { text: `${asked} (this tour last used 1 ${currency} = ${tourRate.toString()} GBP, filled in below):`, initial: tourRate.toString() };
}

/**
 * The rate for the paid currency: 1 for GBP, else the rate the service actually knows; when it knows none the
 * user is asked, starting from the tour's own rate for the currency when there is one. An unreadable,
 * non-positive or dismissed answer gives nothing: the expense is not saved, since storing the paid amount as
 * pounds would be a wrong figure that looks right.
 */
export async function expenseRate(
  currency: string,
  knownRate: (from: string, to: string) => Promise<number>,
  ask: (question: RateAsked) => Promise<string | null>,
  tourRate: () => Promise<Decimal | null> = async () => null,
): Promise<Decimal | null> {
  if (!currency || currency === 'GBP') return Decimal.from(1);
  try {
    const rate = parseDecimal(await knownRate(currency, 'GBP'));
    if (rate?.isPositive()) return rate;
  } catch (error) {
    console.warn('[Expenses] No rate for ' + currency + ' -> GBP:', error instanceof Error ? error.message : String(error));
  }
  let own: Decimal | null = null;
  try {
    own = await tourRate();
  } catch (error) {
    console.warn('[Expenses] The tour\'s own rates could not be read:', error instanceof Error ? error.message : String(error));
  }
  const answer = parseDecimal((await ask(rateQuestion(currency, own)))?.trim() ?? null);
  return answer?.isPositive() ? answer : null;
}

/**
 * The rate to GBP that the tour's newest expense paid in `currency` was stored with, or null. Both ways of
 * keeping the paid currency count (the road's `original_currency`, the budget's `currency`).
 */
export function latestTourRate(currency: string, expenses: ReadonlyArray<PaidFields & { expense_date?: string | null; date?: string | null; updated_at?: string | null }>): Decimal | null {
  const paidIn = expenses
    .filter((expense) => {
      const paid = amountAsPaid(expense);
      return paid.currencyNamed && paid.currency === currency && conversionRate(expense)?.isPositive();
    })
    .sort((a, b) => `${b.expense_date || b.date || ''} ${b.updated_at ?? ''}`.localeCompare(`${a.expense_date || a.date || ''} ${a.updated_at ?? ''}`));
  return paidIn.length ? conversionRate(paidIn[0]) : null;
}
