// The expense record the road dashboard writes from the expense dialog: `amount` in GBP, `currency` "GBP",
// and the amount as paid kept as `original_amount`/`original_currency` when it was paid in another currency.
import { Decimal, moneyQuotient, parseDecimal, sumDecimals, toStoredAmount } from '../../budget/money';

export interface DialogExpense {
  id?: string | null;
  name?: string | null;
  vendor?: string | null;
  description?: string | null;
  category?: string | null;
  /** The GBP amount. */
  amount?: number | string | null;
  /** The currency as paid. */
  currency?: string | null;
  exchange_rate_to_gbp?: number | string | null;
  amount_net?: number | string | null;
  vat_amount?: number | string | null;
  date?: string | null;
  payment_method?: string | null;
  custom_payment_method?: string | null;
  receipt_url?: string | null;
  notes?: string | null;
}

export interface RoadExpenseRecord {
  tour_id: string;
  category: string | null;
  description: string;
  amount: number;
  original_amount: number | null;
  original_currency: string | null;
  currency: 'GBP';
  exchange_rate_to_gbp: number;
  expense_date: string | null;
  vendor: string | null;
  payment_method: string | null;
  custom_payment_method: string | null;
  receipt_url: string | null;
  notes: string | null;
}

/** What was paid in the foreign currency: net + VAT when above 0, else GBP ÷ rate for a real rate, else GBP. */
export function originalAmount(gbp: Decimal, rate: Decimal, net: unknown, vat: unknown): Decimal {
  const gross = sumDecimals([parseDecimal(net as string) ?? 0, parseDecimal(vat as string) ?? 0]);
  if (gross.isPositive()) return gross;
  if (!rate.equals(1) && !rate.isZero()) return moneyQuotient(gbp, rate);
  return gbp;
}

export function roadExpenseRecord(form: DialogExpense, tourId: string): RoadExpenseRecord {
  const paidIn = (form.currency || 'GBP').toUpperCase();
  const foreign = paidIn !== 'GBP';
  const rate = parseDecimal(form.exchange_rate_to_gbp ?? null) ?? Decimal.from(1);
  const gbp = parseDecimal(form.amount ?? null) ?? Decimal.ZERO;
  return {
    tour_id: tourId,
    category: form.category ?? null,
    description: form.description || form.name || '',
    amount: toStoredAmount(gbp),
    original_amount: foreign ? toStoredAmount(originalAmount(gbp, rate, form.amount_net, form.vat_amount)) : null,
    original_currency: foreign ? paidIn : null,
    currency: 'GBP',
    exchange_rate_to_gbp: rate.toNumber(),
    expense_date: form.date || null,
    vendor: form.name || form.vendor || null,
    payment_method: form.payment_method ?? null,
    custom_payment_method: form.custom_payment_method || null,
    receipt_url: form.receipt_url || null,
    notes: form.notes || null,
  };
}
