// The receipt gallery's folders: a tour's expenses with a receipt, grouped by category, each with its
// count and its sums per currency as paid.
import { Decimal, formatAmount } from '../../budget/money';
import { BUDGET_CATEGORIES } from '../../budget/model/categories';
import { amountAsPaid, type PaidFields } from '../expenses/amountAsPaid';

const GALLERY_SYMBOLS: Readonly<Record<string, string>> = { GBP: '£', USD: '$', EUR: '€', CAD: 'C$', AUD: 'A$' };

export const gallerySymbol = (currency: string): string => GALLERY_SYMBOLS[currency] ?? currency;

export interface GalleryExpense extends PaidFields {
  id: string;
  category?: string | null;
  receipt_url?: string | null;
}

export interface ReceiptGroup<T> {
  key: string;
  label: string;
  receipts: T[];
  /** "£12.50", one per currency as paid, in order of first appearance. */
  sums: string[];
}

export const categoryLabel = (key: string): string => BUDGET_CATEGORIES.find((c) => c.key === key)?.label ?? key;

/** An amount as paid with its gallery symbol: "€30.00". */
export function paidText(expense: PaidFields): string {
  const paid = amountAsPaid(expense);
  return `${gallerySymbol(paid.currency)}${formatAmount(paid.amount)}`;
}

export function receiptGroups<T extends GalleryExpense>(expenses: readonly T[]): ReceiptGroup<T>[] {
  const groups = new Map<string, T[]>();
  for (const expense of expenses) {
    if (!expense.receipt_url) continue;
    const key = expense.category || 'misc_expenses';
    groups.set(key, [...(groups.get(key) ?? []), expense]);
  }
  return [...groups.keys()].sort().map((key) => {
    const receipts = groups.get(key) ?? [];
    const sums = new Map<string, Decimal>();
    for (const expense of receipts) {
      const paid = amountAsPaid(expense);
      sums.set(paid.currency, (sums.get(paid.currency) ?? Decimal.ZERO).add(paid.amount));
    }
    return { key, label: categoryLabel(key), receipts, sums: [...sums].map(([currency, sum]) => `${gallerySymbol(currency)}${formatAmount(sum)}`) };
  });
}

export const receiptCount = (count: number): string => `${count} receipt${count === 1 ? '' : 's'}`;
