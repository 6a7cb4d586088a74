// The expense dialog's submission as the road dashboard stores it: `amount` in GBP, `currency` "GBP", and the
// amount as paid kept as `original_amount`/`original_currency`.
import type { ExpenseSubmission } from '../../budget/expenses/expenseForm';
import type { ExpenseRecord } from '../../budget/model/records';
import type { ReceiptPrefill } from '../receipts/receiptReading';
import { roadExpenseRecord } from './expenseFromDialog';

export function roadSubmission(submission: ExpenseSubmission, tourId: string): ExpenseSubmission {
  const e = submission.expense;
  const { tour_id: _tour, ...record } = roadExpenseRecord({ ...e, name: e.vendor, date: e.expense_date }, tourId);
  void _tour;
  return { ...submission, expense: { ...(e.id ? { id: e.id } : {}), ...record } };
}

/** A receipt's prefill as the record the expense dialog opens with. */
export const prefillRecord = (prefill: ReceiptPrefill): Partial<ExpenseRecord> => ({
  expense_date: prefill.date,
  vendor: prefill.name,
  category: prefill.category,
  payment_method: prefill.paymentMethod,
  amount_net: prefill.netAmount === '' ? undefined : Number(prefill.netAmount),
  vat_amount: Number(prefill.vatAmount),
  currency: prefill.currency,
  description: prefill.description,
  receipt_url: prefill.receiptUrl,
});
