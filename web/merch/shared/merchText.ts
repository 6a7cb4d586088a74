// Dates and item summaries as both merch pages print them.
import { parseLocalDate } from '../../foundation/dateUtils';
import { merchWholeMoney } from '../logic/currencies';
import { variantsOf } from '../logic/stock';
import type { MerchItem, MerchPrice, MerchStock } from '../merchData';

export const shortShowDate = (date: string | null | undefined) =>
  parseLocalDate(date ?? undefined)?.toLocaleDateString('en-GB', { weekday: 'short', day: 'numeric', month: 'short' }) ?? '';
export const longShowDate = (date: string | null | undefined) =>
  parseLocalDate(date ?? undefined)?.toLocaleDateString('en-GB', { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' }) ?? '';
export const SHORT_MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

/** "2 Sep 2026": day, three-letter month and year, whatever the browser's month names. */
export function dayMonthYear(date: string | null | undefined): string {
  const day = parseLocalDate(date ?? undefined);
  return day ? `${day.getDate()} ${SHORT_MONTHS[day.getMonth()]} ${day.getFullYear()}` : '';
}

export const variantsText = (item: MerchItem) => (variantsOf(item).length ? variantsOf(item).join(' · ') : 'no variants');

/** The default prices of an item sorted by code: "£25 · €28". */
export function defaultPricesText(item: MerchItem, prices: readonly MerchPrice[]): string {
  return prices
    .filter((p) => p.item_id === item.id && !p.variant && p.amount !== null && p.amount !== undefined)
    .sort((a, b) => (a.currency ?? '').localeCompare(b.currency ?? ''))
    .map((p) => merchWholeMoney(p.amount ?? 0, p.currency ?? ''))
    .join(' · ');
}

/** Summed on-hand and starting quantity of an item's stock rows. */
export function stockTotals(item: MerchItem, stock: readonly MerchStock[]): { onHand: number; starting: number } {
  const rows = stock.filter((s) => s.item_id === item.id);
  return {
    onHand: rows.reduce((sum, row) => sum + (row.quantity_on_hand ?? 0), 0),
    starting: rows.reduce((sum, row) => sum + (row.starting_quantity ?? 0), 0),
  };
}

export const initialOf = (name: string | null | undefined) => (name?.trim()?.[0] ?? 'M').toUpperCase();
