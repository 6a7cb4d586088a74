// VAT of the VAT-bearing lines (accommodation, bus and trucking, budget items) at 20 %: the base is rounded to
// the cent, then "plus_vat" adds base × 0.2 and "inclusive" holds base − base ÷ 1.2 inside the base.
import { Decimal, type DecimalInput, formatCurrency, moneyQuotient, toDecimal } from '../money';

export type VatTreatment = 'no_vat' | 'plus_vat' | 'inclusive';

export const VAT_RATE_PERCENT = 20;

export const VAT_TREATMENTS: readonly { value: VatTreatment; label: string; shortLabel: string }[] = [
  { value: 'no_vat', label: 'No VAT', shortLabel: '' },
  { value: 'plus_vat', label: 'Plus VAT (20%)', shortLabel: 'Plus VAT' },
  { value: 'inclusive', label: 'Inclusive of VAT', shortLabel: 'Inclusive of VAT' },
];

export function vatTreatmentOf(value: unknown): VatTreatment {
  return value === 'plus_vat' || value === 'inclusive' ? value : 'no_vat';
}

export interface VatFigures {
  total: Decimal;
  vat: Decimal;
}

/** The stored `total_cost` and `vat_amount` of a base under a treatment, each to the cent. */
export function applyVat(base: DecimalInput, treatment: unknown): VatFigures {
  const net = toDecimal(base).roundCents();
  switch (vatTreatmentOf(treatment)) {
    case 'plus_vat': {
      const vat = net.percent(VAT_RATE_PERCENT).roundCents();
      return { total: net.add(vat), vat };
    }
    case 'inclusive':
      return { total: net, vat: net.sub(moneyQuotient(net, '1.2')).roundCents() };
    default:
      return { total: net, vat: Decimal.ZERO };
  }
}

/** "Plus VAT (£40.00 VAT)", "Inclusive of VAT (£33.33 VAT)", "" for no VAT. */
export function vatDescription(treatment: unknown, vatAmount: DecimalInput | null | undefined): string {
  const label = VAT_TREATMENTS.find((t) => t.value === vatTreatmentOf(treatment))?.shortLabel ?? '';
  if (!label) return '';
  const vat = toDecimal(vatAmount);
  return vat.isPositive() ? `${label} (${formatCurrency(vat)} VAT)` : label;
}
