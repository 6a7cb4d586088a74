// How the tour financial report writes its figures and words: money with two decimals in en-GB grouping,
// days as "d MMM yyyy", keys with blanks and capitals.
import { format } from 'date-fns';
import { parseLocalDate } from '../../foundation/dateUtils';
import { Decimal, formatAmount, toDecimal, type DecimalInput } from '../../budget/money';
import { withBlanks } from '../../road/expenses/expenseLog';

/** "1,234.50" */
export const reportMoney = (value: DecimalInput) => formatAmount(Decimal.from(value).roundCents());

/** "£1,234.50" */
export const reportPounds = (value: DecimalInput) => `£${reportMoney(value)}`;

/** A stored figure as an exact decimal; empty or unreadable counts 0. */
export const reportFigure = (value: unknown) => toDecimal(value as DecimalInput);

/** "3 Jun 2026" for "2026-06-03"; empty for none. */
export const reportDay = (value: unknown): string => {
  const parsed = parseLocalDate(typeof value === 'string' ? value : undefined);
  return parsed && !Number.isNaN(parsed.getTime()) ? format(parsed, 'd MMM yyyy') : '';
};

/** "sleeper_bus" → "Sleeper Bus". */
export const titleOfKey = (key: string | null | undefined): string => withBlanks(key).replace(/\b\w/g, (c) => c.toUpperCase());
