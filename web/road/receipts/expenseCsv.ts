// The road dashboard's CSV: cash income and expenses, newest first, with each receipt's signed link. The eight
// columns readers know come first, with the category and payment-method keys as stored; "Currency" names the
// currency of "Amount" (GBP for an expense). What an expense cost in the money it was paid in follows at the end.
import { Decimal, parseDecimal } from '../../budget/money';
import { amountAsPaid, type PaidFields } from '../expenses/amountAsPaid';
import { expenseDay } from '../expenses/expenseLog';
import { withoutInternalMarkers } from '../../documents/exports/internalMarkers';

export const CSV_HEADER = ['Type', 'Date', 'Category', 'Description', 'Amount', 'Currency', 'Payment Method', 'Receipt URL', 'Amount Paid', 'Currency Paid'];

export interface CsvCashEntry {
  date?: string | null;
  description?: string | null;
  amount?: number | string | null;
  currency?: string | null;
}

export interface CsvExpense extends PaidFields {
  id: string;
  expense_date?: string | null;
  date?: string | null;
  category?: string | null;
  description?: string | null;
  payment_method?: string | null;
  custom_payment_method?: string | null;
}

/**
 * A description in double quotes with inner quotes doubled. One that begins like a formula ("=", "+", "-",
 * "@") gets a leading apostrophe inside the quotes, so a spreadsheet program shows it instead of running it.
 * The app's own markers are left out.
 */
export function quotedDescription(description: string | null | undefined): string {
  const text = withoutInternalMarkers(description);
  const safe = /^[=+\-@]/.test(text) ? `'${text}` : text;
  return `"${safe.replace(/"/g, '""')}"`;
}

const written = (value: Decimal | null): string => (value ? value.toString() : '');

/**
 * A stored key as it is ("misc_expenses", "credit_card"); one that would break the line or run as a formula (a
 * separator, a quote, a line break, a leading "=", "+", "-" or "@") is quoted like a description.
 */
export function keyField(key: string | null | undefined): string {
  const text = key ?? '';
  return /[",\r\n]|^[=+\-@]/.test(text) ? quotedDescription(text) : text;
}

function cashIncomeLine(entry: CsvCashEntry): string {
  const amount = written(parseDecimal(entry.amount ?? null));
  const currency = entry.currency || 'GBP';
  return ['Cash Income', entry.date ?? '', 'Income', quotedDescription(entry.description), amount, currency, 'Cash', '', amount, currency].join(',');
}

function expenseLine(expense: CsvExpense, link: string): string {
  const paid = amountAsPaid(expense);
  const gbp = (parseDecimal(expense.amount ?? null) ?? Decimal.ZERO).neg();
  return [
    'Expense',
    expenseDay(expense),
    keyField(expense.category),
    quotedDescription(expense.description),
    written(gbp),
    'GBP',
    keyField(expense.payment_method),
    link,
    written(paid.amount.neg()),
    paid.currency,
  ].join(',');
}

/**
 * The file's lines (header first). An expense's amount is its GBP `amount` negated, written as "GBP"; "Amount
 * Paid" and "Currency Paid", at the end, are what it cost in the money it was paid in (negated too). Cash
 * income is written in its own currency in both.
 */
export function expenseCsvLines(entries: readonly CsvCashEntry[], expenses: readonly CsvExpense[], links: ReadonlyMap<string, string>): string[] {
  const rows: Array<{ day: string; line: string }> = [
    ...entries.map((entry) => ({ day: entry.date ?? '', line: cashIncomeLine(entry) })),
    ...expenses.map((expense) => ({ day: expenseDay(expense), line: expenseLine(expense, links.get(expense.id) ?? '') })),
  ];
  rows.sort((a, b) => b.day.localeCompare(a.day));
  return [CSV_HEADER.join(','), ...rows.map((row) => row.line)];
}

/** The toast after the download: "CSV downloaded — 2 rows. Receipt links valid 21 days." */
export const csvDoneMessage = (rows: number): string =>
  `CSV downloaded — ${rows} ${rows === 1 ? 'row' : 'rows'}. Receipt links valid 21 days.`;
