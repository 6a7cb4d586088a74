// What an expense cost in the money it was paid in. Writers disagree on where they keep it: the road
// dashboard stores `currency` "GBP" with `original_amount`/`original_currency`; the tour detail page and the
// budget page keep the paid currency in `currency` with net and VAT beside it, while `amount` is always GBP.
// Every reader of the paid amount (cash on hand, the cash log, the "Original" column, gallery sums) asks here.
import { Decimal, moneyQuotient, parseDecimal, sumDecimals } from '../../budget/money';

export interface PaidFields {
  amount?: number | string | null;
  currency?: string | null;
  original_amount?: number | string | null;
  original_currency?: string | null;
  exchange_rate_to_gbp?: number | string | null;
  amount_net?: number | string | null;
  vat_amount?: number | string | null;
}

export interface AmountPaid {
  amount: Decimal;
  currency: string;
  /** False when no field names the currency and it is only guessed from a rate other than 1. */
  currencyNamed: boolean;
}

/** The currency a guess falls back on for older expenses that kept a rate but no currency. */
export const GUESSED_CURRENCY = 'EUR';

const code = (value: string | null | undefined): string => (value ?? '').trim().toUpperCase();

/** The rate of an expense when it is set and not 1 (a real conversion), else null. */
export function conversionRate(expense: PaidFields): Decimal | null {
  const rate = parseDecimal(expense.exchange_rate_to_gbp ?? null);
  return rate && !rate.isZero() && !rate.equals(1) ? rate : null;
}

export function amountAsPaid(expense: PaidFields): AmountPaid {
  const gbp = parseDecimal(expense.amount ?? null) ?? Decimal.ZERO;
  const original = parseDecimal(expense.original_amount ?? null);
  const originalCurrency = code(expense.original_currency);
  const currency = code(expense.currency);
  const rate = conversionRate(expense);

  if (original && originalCurrency) return { amount: original, currency: originalCurrency, currencyNamed: true };
  if (currency && currency !== 'GBP') {
    if (original) return { amount: original, currency, currencyNamed: true };
    const gross = sumDecimals([parseDecimal(expense.amount_net ?? null) ?? 0, parseDecimal(expense.vat_amount ?? null) ?? 0]);
    if (gross.isPositive()) return { amount: gross, currency, currencyNamed: true };
    if (rate) return { amount: moneyQuotient(gbp, rate), currency, currencyNamed: true };
    return { amount: gbp, currency: 'GBP', currencyNamed: true };
  }
  if (rate) return { amount: original ?? moneyQuotient(gbp, rate), currency: GUESSED_CURRENCY, currencyNamed: false };
  return { amount: gbp, currency: 'GBP', currencyNamed: true };
}
