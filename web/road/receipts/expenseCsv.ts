// The road dashboard's CSV: cash income and expenses, newest first, with each receipt's signed link.
import { Decimal, parseDecimal } from '../../budget/money';
import { expenseDay } from '../expenses/expenseLog';

export const CSV_HEADER = ['Type', 'Date', 'Category', 'Description', 'Amount', 'Currency', 'Payment Method', 'Receipt URL'];

export interface CsvCashEntry {
  date?: string | null;
  description?: string | null;
  amount?: number | string | null;
  currency?: string | null;
}

export interface CsvExpense {
  id: string;
  expense_date?: string | null;
  date?: string | null;
  category?: string | null;
  description?: string | null;
  amount?: number | string | null;
  payment_method?: string | null;
}

/**
 * A description in double quotes with inner quotes doubled. One that begins like a formula ("=", "+", "-",
 * "@") gets a leading apostrophe inside the quotes, so a spreadsheet program shows it instead of running it.
 */
export function quotedDescription(description: string | null | undefined): string {
  const text = description ?? '';
  const safe = /^[=+\-@]/.test(text) ? `'${text}` : text;
  return `"${safe.replace(/"/g, '""')}"`;
}

const written = (value: Decimal | null): string => (value ? value.toString() : '');

/**
 * The file's lines (header first). An expense's amount is its GBP `amount` negated, so its currency is
 * written as "GBP" whatever currency it was paid in.
 */
export function expenseCsvLines(entries: readonly CsvCashEntry[], expenses: readonly CsvExpense[], links: ReadonlyMap<string, string>): string[] {
  const rows: Array<{ day: string; line: string }> = [
    ...entries.map((entry) => ({
      day: entry.date ?? '',
      line: ['Cash Income', entry.date ?? '', 'Income', quotedDescription(entry.description), written(parseDecimal(entry.amount ?? null)), entry.currency || 'GBP', 'Cash', ''].join(','),
    })),
    ...expenses.map((expense) => ({
      day: expenseDay(expense),
      line: ['Expense', expenseDay(expense), expense.category ?? '', quotedDescription(expense.description),
        written((parseDecimal(expense.amount ?? null) ?? Decimal.ZERO).neg()), 'GBP', expense.payment_method ?? '', links.get(expense.id) ?? ''].join(','),
    })),
  ];
  rows.sort((a, b) => b.day.localeCompare(a.day));
  return [CSV_HEADER.join(','), ...rows.map((row) => row.line)];
}

/** The toast after the download: "CSV downloaded — 2 rows. Receipt links valid 21 days." */
export const csvDoneMessage = (rows: number): string =>
  `CSV downloaded — ${rows} ${rows === 1 ? 'row' : 'rows'}. Receipt links valid 21 days.`;
