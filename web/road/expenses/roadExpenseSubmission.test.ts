import { expect, it } from 'vitest';
import { dashboardPrefillDefaults, receiptPrefill } from '../receipts/receiptReading';
import { prefillRecord, roadSubmission } from './roadExpenseSubmission';

const submission = (expense: Record<string, unknown>) => ({ expense, allocateAfterSave: false, newLineCategory: null, scenarioId: null, allocationAmount: null });

it.each<[string, Record<string, unknown>, Record<string, unknown>]>([
  ['paid in USD at 0.85', { vendor: 'Diner', description: 'Dinner', amount: 85, amount_net: 100, currency: 'USD', exchange_rate_to_gbp: 0.85, expense_date: '2026-07-05', payment_method: 'cash' },
    { vendor: 'Diner', description: 'Dinner', amount: 85, currency: 'GBP', original_amount: 100, original_currency: 'USD', exchange_rate_to_gbp: 0.85, expense_date: '2026-07-05', payment_method: 'cash' }],
  ['an edit keeps its id; GBP keeps no original', { id: 'e1', vendor: 'Pret', amount: 4.5, currency: 'GBP', exchange_rate_to_gbp: 1, expense_date: '2026-07-06' },
    { id: 'e1', vendor: 'Pret', description: 'Pret', amount: 4.5, currency: 'GBP', original_amount: null, original_currency: null }],
])('%s', (_name, expense, stored) => {
  const out = roadSubmission(submission(expense), 'tour-1').expense;
  expect(out).toMatchObject(stored);
  expect(out).not.toHaveProperty('tour_id');
});

it.each<[string, unknown, Record<string, unknown>]>([
  ['a reading without a currency fills GBP; "card" is a credit card', { merchant_name: 'Pret', amount: 12.5, payment_method: 'card' },
    { vendor: 'Pret', amount_net: 12.5, vat_amount: 0, currency: 'GBP', payment_method: 'credit_card', description: 'IMG_1.jpg', category: 'misc_expenses', expense_date: '2026-07-05' }],
  ['no reading: the defaults and the file name', null, { vendor: '', amount_net: undefined, vat_amount: 0, currency: 'GBP', description: 'IMG_1.jpg', receipt_url: 'u/r.jpg' }],
])('%s', (_name, reading, record) => {
  expect(prefillRecord(receiptPrefill(reading as never, 'u/r.jpg', dashboardPrefillDefaults('IMG_1.jpg', '2026-07-05')))).toMatchObject(record);
});
