// Colours of the Summary's hero card and category tiles.
import { Decimal, type DecimalInput, maxDecimal } from '../money';

export type Health = 'grey' | 'rose' | 'red' | 'orange' | 'yellow' | 'green';

/**
 * A P/L value against the scale of the budget: its share of max(income, total expenses, 1). A loss is rose;
 * a profit below 3 % of that scale is red, a warning that one surprise cost turns it into a loss.
 */
export function profitHealth(value: DecimalInput, grossIncome: DecimalInput, totalExpenses: DecimalInput): Health {
  const total = Decimal.from(totalExpenses);
  if (total.isZero()) return 'grey';
  const v = Decimal.from(value);
  if (v.isNegative()) return 'rose';
  const ratio = v.div(maxDecimal(maxDecimal(grossIncome, total), 1), 12);
  if (ratio.compare('0.03') < 0) return 'red';
  if (ratio.compare('0.08') < 0) return 'orange';
  if (ratio.compare('0.15') < 0) return 'yellow';
  return 'green';
}

/** A category's spend (percent of its budget, unclamped). */
export function spendHealth(percent: number): Health {
  if (percent >= 90) return 'red';
  if (percent >= 65) return 'orange';
  if (percent >= 40) return 'yellow';
  return 'green';
}

// Translucent tints over the theme's own surface read in both themes.
export const HEALTH_CLASSES: Record<Health, string> = {
  grey: 'border-border bg-surface',
  rose: 'border-rose-500/60 bg-rose-500/10',
  red: 'border-red-500/60 bg-red-500/10',
  orange: 'border-orange-500/60 bg-orange-500/10',
  yellow: 'border-yellow-500/60 bg-yellow-500/10',
  green: 'border-emerald-500/60 bg-emerald-500/10',
};

export const HEALTH_BAR: Record<Health, string> = {
  grey: 'bg-muted', rose: 'bg-rose-500', red: 'bg-red-500', orange: 'bg-orange-500', yellow: 'bg-yellow-500', green: 'bg-emerald-500',
};
