// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { roadExpenseRecord, type DialogExpense } from './expenseFromDialog';
import { byDayAscending, foreignColumns, paymentLabel, type LoggedExpense } from './expenseLog';

describe('the "Original" and "Rate" columns', () => {
  it.each<[string, LoggedExpense, string, string]>([
    ['paid in USD at 0.85', { amount: 85, currency: 'GBP', original_amount: 100, original_currency: 'USD', exchange_rate_to_gbp: 0.85 }, 'USD 100.00', '@ 0.8500'],
    ['an older expense at 1.2 without a currency', { amount: 60, exchange_rate_to_gbp: 1.2 }, 'EUR 50.00', '@ 1.2000'],
    ['written by the budget page: the paid currency, not a guess', { amount: 25.5, currency: 'CZK', amount_net: 700, exchange_rate_to_gbp: 0.0364 }, 'CZK 700.00', '@ 0.0364'],
    ['GBP', { amount: 12, currency: 'GBP', exchange_rate_to_gbp: 1 }, '-', '-'],
    ['no currency, no rate', { amount: 12 }, '-', '-'],
  ])('%s', (_name, expense, original, rate) => {
    expect(foreignColumns(expense)).toEqual({ original, rate });
  });
});

it.each<[LoggedExpense, string]>([
  [{ payment_method: 'credit_card' }, 'credit card'],
  [{ payment_method: 'other', custom_payment_method: 'Venue tab' }, 'Venue tab'],
  [{}, ''],
])('payment %j reads %s', (expense, label) => {
  expect(paymentLabel(expense)).toBe(label);
});

it('sorts by expense_date, else date, as text', () => {
  const sorted = byDayAscending([{ vendor: 'b', expense_date: '2026-07-06' }, { vendor: 'a', date: '2026-07-05' }, { vendor: 'c', expense_date: '2026-07-07' }]);
  expect(sorted.map((e) => e.vendor)).toEqual(['a', 'b', 'c']);
});

describe('the record written from the expense dialog', () => {
  it.each<[string, DialogExpense, Partial<ReturnType<typeof roadExpenseRecord>>]>([
    ['USD at 0.85 with £85.00', { name: 'Diner', amount: 85, currency: 'USD', exchange_rate_to_gbp: 0.85 },
      { amount: 85, currency: 'GBP', original_amount: 100, original_currency: 'USD', exchange_rate_to_gbp: 0.85, vendor: 'Diner', description: 'Diner' }],
    ['net + VAT wins over the rate', { amount: 85, currency: 'EUR', exchange_rate_to_gbp: 0.85, amount_net: 80, vat_amount: 20 },
      { original_amount: 100, original_currency: 'EUR' }],
    ['a foreign currency at rate 1 keeps the GBP figure', { amount: 40, currency: 'CHF' }, { original_amount: 40, original_currency: 'CHF', exchange_rate_to_gbp: 1 }],
    ['GBP has no original', { amount: '12.50', currency: 'GBP', description: 'Lunch' }, { amount: 12.5, original_amount: null, original_currency: null, description: 'Lunch' }],
    ['no currency counts GBP; no number counts 0', { amount: 'x' }, { amount: 0, currency: 'GBP', original_currency: null }],
  ])('%s', (_name, form, expected) => {
    expect(roadExpenseRecord(form, 'tour-1')).toMatchObject({ tour_id: 'tour-1', ...expected });
  });
});
