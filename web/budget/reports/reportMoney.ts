// Money as the budget reports print it: truncated to the cent (never rounded up), "£" and two decimals.
import { Decimal, type DecimalInput, formatCurrency, toDecimal } from '../money';

/**
 * The figure cut to the cent toward −∞ on the exact decimal: 10.999 → 10.99, 19.99 → 19.99 (no binary
 * drift to 19.98), −0.001 → −0.01.
 */
export function truncateToCents(value: DecimalInput | null | undefined): Decimal {
  return toDecimal(value).round(2, 'floor');
}

/** "£1,234.56", "-£0.01". */
export function reportPounds(value: DecimalInput | null | undefined): string {
  return formatCurrency(truncateToCents(value), 'GBP');
}

/** A deduction: "-£" + amount, or "-" when there is none. */
export function deductionText(value: DecimalInput | null | undefined): string {
  const amount = truncateToCents(value);
  return amount.isZero() ? '-' : '-' + reportPounds(amount);
}

/** A variance: "+£" above half a cent, "-£" below minus half a cent, else "£0.00". */
export function reportVariance(value: DecimalInput): string {
  const amount = toDecimal(value);
  if (amount.compare('0.0049') > 0) return '+' + reportPounds(amount);
  if (amount.compare('-0.0049') < 0) return reportPounds(amount);
  return '£0.00';
}

/** The number a workbook cell stores for a figure. */
export function cellAmount(value: DecimalInput | null | undefined): number {
  return truncateToCents(value).toNumber();
}
