// The settlement as the nightly sheet and the tour summary print it: the deduction lines under their headings
// and the net table per currency, money written once here for the CSV and both PDFs.
import { Decimal } from '../../budget/money';
import { merchMoney } from './currencies';
import type { Settlement, SettlementLine } from './settlement';

export interface DeductionSection {
  title: string;
  /** [label, money] per line; empty when none was logged. */
  lines: Array<[string, string]>;
}

const moneyLines = (list: readonly SettlementLine[]): Array<[string, string]> => list.map((line) => [line.label, merchMoney(line.amount, line.currency)]);

/** Venue cuts and seller fees always; card processor fees only when there are some. */
export function deductionSections(s: Settlement): DeductionSection[] {
  const sections: DeductionSection[] = [
    { title: 'Concessions / venue cut', lines: moneyLines(s.concessionLines) },
    { title: 'Seller fees', lines: moneyLines(s.feeLines) },
  ];
  if (s.processorLines.length > 0) sections.push({ title: 'Card processor fees', lines: moneyLines(s.processorLines) });
  return sections;
}

/** "• label — money" lines of a section. */
export const bulletTexts = (section: DeductionSection) => section.lines.map(([label, money]) => `${label} — ${money}`);

/** The net table: Currency, Gross, Venue cut, Seller fees, (Card fees when any is above 0), Net; one row per currency. */
export function netSettlementTable(s: Settlement): { head: string[]; rows: string[][] } {
  const cardFees = [...s.processorDeductionsByCurrency.values()].some((v) => v.isPositive());
  const zero = Decimal.ZERO;
  const rows = [...s.netByCurrency].map(([c, net]) => [
    c,
    merchMoney(s.grossByCurrency.get(c) ?? zero, c),
    merchMoney(s.concessionDeductionsByCurrency.get(c) ?? zero, c),
    merchMoney(s.feeDeductionsByCurrency.get(c) ?? zero, c),
    ...(cardFees ? [merchMoney(s.processorDeductionsByCurrency.get(c) ?? zero, c)] : []),
    merchMoney(net, c),
  ]);
  return { head: ['Currency', 'Gross', 'Venue cut', 'Seller fees', ...(cardFees ? ['Card fees'] : []), 'Net'], rows };
}
