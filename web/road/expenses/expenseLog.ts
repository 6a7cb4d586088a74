// How the expense log, the cash log and the exports read an expense: its day, its name, its payment method,
// and for an expense not paid in GBP the amount and rate as paid.
import { formatAmount } from '../../budget/money';
import { amountAsPaid, conversionRate, type PaidFields } from './amountAsPaid';

export interface LoggedExpense extends PaidFields {
  expense_date?: string | null;
  date?: string | null;
  vendor?: string | null;
  name?: string | null;
  description?: string | null;
  category?: string | null;
  payment_method?: string | null;
  custom_payment_method?: string | null;
}

/** The day of the payment: `expense_date`, else the older `date`, else empty. */
export const expenseDay = (expense: { expense_date?: string | null; date?: string | null }): string =>
  expense.expense_date || expense.date || '';

export const withBlanks = (key: string | null | undefined): string => (key ?? '').replace(/_/g, ' ');

export const expenseName = (expense: LoggedExpense): string => expense.vendor || expense.name || '-';

export const paymentLabel = (expense: LoggedExpense): string =>
  expense.payment_method === 'other' ? expense.custom_payment_method || 'other' : withBlanks(expense.payment_method);

export interface ForeignColumns {
  /** "USD 100.00", or "-" for an expense paid in GBP. */
  original: string;
  /** "@ 0.8500", or "-". */
  rate: string;
}

/** The "Original" and "Rate" columns: an expense is foreign when it was paid in anything but GBP. */
export function foreignColumns(expense: LoggedExpense): ForeignColumns {
  const paid = amountAsPaid(expense);
  if (paid.currency === 'GBP') return { original: '-', rate: '-' };
  const rate = conversionRate(expense);
  return { original: `${paid.currency} ${formatAmount(paid.amount)}`, rate: rate ? `@ ${rate.toFixed(4)}` : '-' };
}

/** The expense log's order: by day as text, oldest first. */
export const byDayAscending = <T extends LoggedExpense>(expenses: readonly T[]): T[] =>
  [...expenses].sort((a, b) => expenseDay(a).localeCompare(expenseDay(b)));
