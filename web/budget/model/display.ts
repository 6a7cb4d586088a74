// How the budget's figures are written on screen ("£", two decimals, en-GB; whole pounds where a line says so).
import { type DecimalInput, formatCurrency, toDecimal } from '../money';

/** "£1,234.50". */
export const pounds = (value: DecimalInput | null | undefined): string => formatCurrency(toDecimal(value), 'GBP');

/** "£1,235" (whole pounds). */
export const wholePounds = (value: DecimalInput | null | undefined): string => formatCurrency(toDecimal(value), 'GBP', { decimals: 0 });

/** A P/L figure: "-£20.00" when negative. */
export const profitText = (value: DecimalInput): string => pounds(value);

/** A variance: "+£0.00" when 0 or more, else "£20.00" (shown in the negative colour). */
export function varianceText(value: DecimalInput): { text: string; negative: boolean } {
  const amount = toDecimal(value).roundCents();
  return amount.isNegative() ? { text: pounds(amount.abs()), negative: true } : { text: `+${pounds(amount)}`, negative: false };
}
