// What the stand's pricelist and the inventory export print: price texts, merged rows, rows of every item
// and variant, the CSV and the file names.
import { cleanFileName, fileNameWord } from '../../documents/exports/fileNames';
import { Decimal, parseDecimal } from '../../budget/money';
import { inventorySymbol, merchSymbol } from './currencies';
import { compareText, findStockRow, variantsOf, type StockItem, type StockRow } from './stock';

export interface PriceRow {
  item_id?: string | null;
  variant?: string | null;
  currency?: string | null;
  amount?: number | string | null;
}

const amountOf = (price: PriceRow) => parseDecimal(price.amount ?? null);

/** The default price of an item in a currency (empty variant), or null. */
export function defaultPrice(prices: readonly PriceRow[], itemId: string, currency: string): Decimal | null {
  const found = prices.find((p) => p.item_id === itemId && !p.variant && p.currency === currency);
  return found ? amountOf(found) : null;
}

/** "—", "from £ 20.00", "£ 25.00" or "£ 25.00+". */
export function pricelistPriceText(itemId: string, prices: readonly PriceRow[], currency: string): string {
  const mine = prices.filter((p) => p.item_id === itemId && p.currency === currency && amountOf(p) !== null);
  if (mine.length === 0) return '—';
  const symbol = merchSymbol(currency);
  const base = defaultPrice(mine, itemId, currency);
  const variantPrices = mine.filter((p) => p.variant).map((p) => amountOf(p) as Decimal);
  const differing = variantPrices.filter((amount) => !base || !amount.equals(base));
  if (!base) {
    const lowest = differing.reduce((low, amount) => (amount.compare(low) < 0 ? amount : low));
    return `from ${symbol} ${lowest.toFixed(2)}`;
  }
  return `${symbol} ${base.toFixed(2)}${differing.length > 0 ? '+' : ''}`;
}

export interface PricelistEntry {
  itemId: string;
  printedName: string;
}

/** Ticked items under their printed names, without repeats of an earlier same-named, same-priced one, sorted. */
export function pricelistRows(entries: readonly PricelistEntry[], prices: readonly PriceRow[], currency: string): PricelistEntry[] {
  const seen = new Set<string>();
  const kept: PricelistEntry[] = [];
  for (const entry of entries) {
    const price = defaultPrice(prices, entry.itemId, currency);
    const key = `${entry.printedName.toLowerCase()}\u0000${price ? price.toFixed(2) : ''}`;
    if (seen.has(key)) continue;
    seen.add(key);
    kept.push(entry);
  }
  return kept.sort((a, b) => compareText(a.printedName, b.printedName));
}

/** The first date today or later (dates compared as text), else the first date: its country suggests the currency. */
export function nextShow<D extends { date?: string | null }>(dates: readonly D[], today: string): D | null {
  const sorted = [...dates].sort((a, b) => (a.date ?? '').localeCompare(b.date ?? ''));
  return sorted.find((d) => (d.date ?? '') >= today) ?? sorted[0] ?? null;
}

/** The largest item size (pt) from 14 down to 8 at which every row fits the height; 8 when none does. */
export function autoItemSize(itemCount: number, available: number): number {
  for (const size of [14, 13, 12, 11, 10, 9, 8]) {
    if (itemCount * (size * 1.7 + 4) <= available) return size;
  }
  return 8;
}

/** Runs of anything but letters (any script), digits, "_" and "-" become "_". */
export function fileSafe(text: string): string {
  return fileNameWord(text, '_', '_-');
}

export function pricelistFileName(artistName: string | null | undefined, currency: string): string {
  return cleanFileName(`${fileSafe(artistName || 'pricelist')}-pricelist-${currency}`, 'pdf', 'pricelist');
}

/** The tour's name as a lower-case slug of letters (any script), digits and single dashes ("merch" when empty). */
export function inventorySlug(tourName: string | null | undefined): string {
  const slug = fileNameWord(tourName || 'merch', '-')
    .replace(/-+/g, '-')
    .replace(/^-|-$/g, '')
    .toLowerCase();
  return slug || 'merch';
}

export interface InventoryRow {
  itemName: string;
  variant: string;
  current: number;
  starting: number;
  price: Decimal | null;
}

/** One row per item and variant (one without a variant for single items), items sorted by name. */
export function inventoryRows(items: readonly StockItem[], prices: readonly PriceRow[], stock: readonly StockRow[], currency: string): InventoryRow[] {
  const sorted = [...items].sort((a, b) => compareText(a.name ?? '', b.name ?? ''));
  return sorted.flatMap((item) => {
    const variants = variantsOf(item);
    return (variants.length > 0 ? variants : ['']).map((variant) => {
      const row = findStockRow(stock, item.id, variant);
      const own = variant ? prices.find((p) => p.item_id === item.id && p.variant === variant && p.currency === currency) : undefined;
      const price = (own ? amountOf(own) : null) ?? defaultPrice(prices, item.id, currency);
      return { itemName: item.name ?? '', variant, current: row?.quantity_on_hand ?? 0, starting: row?.starting_quantity ?? 0, price };
    });
  });
}

/** A CSV value, quoted when it holds a quote, comma or line break. */
export function csvValue(value: string): string {
  return /["\r\n,]/.test(value) ? `"${value.replace(/"/g, '""')}"` : value;
}

/** The inventory CSV: byte-order mark first, every line ending in CR LF. */
export function inventoryCsv(rows: readonly InventoryRow[], currency: string): string {
  const header = ['Item Name', 'Variant', 'Current Stock', 'Starting Stock', `Price (${inventorySymbol(currency)} ${currency})`];
  const lines = [header, ...rows.map((r) => [r.itemName, r.variant, String(r.current), String(r.starting), r.price ? r.price.toFixed(2) : ''])];
  return '\uFEFF' + lines.map((cells) => cells.map(csvValue).join(',') + '\r\n').join('');
}

export function inventoryFileName(tourName: string | null | undefined, currency: string, extension: 'csv' | 'pdf'): string {
  return cleanFileName(`${inventorySlug(tourName)}-inventory-${currency.toLowerCase()}`, extension, 'merch-inventory');
}
