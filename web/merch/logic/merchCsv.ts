// Reading a stock spreadsheet: CSV cells, the role of each header, and the items the rows describe.
import { Decimal, parseDecimal } from '../../budget/money';
import { MERCH_CURRENCIES } from './currencies';

export const CSV_TOO_SHORT = 'CSV needs at least a header row and one data row.';

/** Rows of cells; quoted text is literal, "" inside quotes is one quote; rows of empty cells are dropped. */
export function parseMerchCsv(text: string): string[][] {
  const rows: string[][] = [];
  let row: string[] = [];
  let cell = '';
  let quoted = false;
  const endRow = () => {
    row.push(cell);
    cell = '';
    if (row.some((c) => c !== '')) rows.push(row);
    row = [];
  };
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') {
        cell += '"';
        i++;
      } else if (c === '"') quoted = false;
      else cell += c;
    } else if (c === '"') quoted = true;
    else if (c === ',') {
      row.push(cell);
      cell = '';
    } else if (c === '\r' || c === '\n') {
      if (c === '\r' && text[i + 1] === '\n') i++;
      endRow();
    } else cell += c;
  }
  if (cell !== '' || row.length > 0) endRow();
  return rows;
}

export type HeaderRole = 'name' | 'variant' | 'stock' | (typeof MERCH_CURRENCIES)[number];

const ROLE_NAMES: ReadonlyArray<readonly [HeaderRole, readonly string[]]> = [
  ['name', ['name', 'item', 'item name', 'product']],
  ['variant', ['variant', 'size', 'variants']],
  ['stock', ['stock', 'qty', 'quantity', 'starting stock', 'starting_qty', 'start']],
];

/** The column of each role (a later column of the same role wins). */
export function headerRoles(header: readonly string[]): Map<HeaderRole, number> {
  const roles = new Map<HeaderRole, number>();
  header.forEach((cell, column) => {
    const lower = cell.trim().toLowerCase();
    const named = ROLE_NAMES.find(([, names]) => names.includes(lower));
    if (named) roles.set(named[0], column);
    const upper = cell.trim().toUpperCase();
    if ((MERCH_CURRENCIES as readonly string[]).includes(upper)) roles.set(upper as HeaderRole, column);
  });
  return roles;
}

/**
 * A price cell: everything but digits, ".", "," and "-" dropped; a comma followed by exactly two final digits
 * is a decimal comma ("25,00" is 25), any other comma separates thousands ("1,250" is 1250).
 */
export function readPriceCell(cell: string): Decimal | null {
  let text = cell.replace(/[^0-9.,-]/g, '');
  text = /,\d{2}$/.test(text) && !text.includes('.') ? text.replace(/,(\d{2})$/, '.$1') : text;
  return parseDecimal(text.replace(/,/g, ''));
}

export interface ImportPrice {
  variant: string;
  currency: string;
  amount: Decimal;
}

export interface ImportGroup {
  name: string;
  variants: string[];
  prices: ImportPrice[];
  stock: Map<string, number>;
}

/** Data rows grouped into items by their trimmed name (compared exactly); rows without a name are skipped. */
export function groupImportRows(rows: readonly string[][]): ImportGroup[] {
  if (rows.length < 2) throw new Error(CSV_TOO_SHORT);
  const roles = headerRoles(rows[0]);
  const nameColumn = roles.get('name');
  if (nameColumn === undefined) return [];
  const groups = new Map<string, ImportGroup>();
  const cellOf = (row: readonly string[], role: HeaderRole) => {
    const column = roles.get(role);
    return column === undefined ? '' : (row[column] ?? '').trim();
  };
  for (const row of rows.slice(1)) {
    const name = (row[nameColumn] ?? '').trim();
    if (!name) continue;
    const group = groups.get(name) ?? { name, variants: [], prices: [], stock: new Map<string, number>() };
    groups.set(name, group);
    const variant = cellOf(row, 'variant');
    if (variant && !group.variants.includes(variant)) group.variants.push(variant);
    for (const currency of MERCH_CURRENCIES) {
      const cell = cellOf(row, currency);
      const amount = cell ? readPriceCell(cell) : null;
      if (amount) group.prices.push({ variant, currency, amount });
    }
    const stockCell = cellOf(row, 'stock');
    const quantity = stockCell ? Number(stockCell) : NaN;
    if (stockCell && Number.isFinite(quantity)) group.stock.set(variant, Math.trunc(quantity));
  }
  return [...groups.values()];
}

/** Prices of a group with the last one per (variant, currency) kept. */
export function lastPricePerKey(prices: readonly ImportPrice[]): ImportPrice[] {
  const kept = new Map<string, ImportPrice>();
  for (const price of prices) kept.set(`${price.variant}\u0000${price.currency}`, price);
  return [...kept.values()];
}

/** Stock rows a group creates: a blank-variant quantity is ignored when the item has variants. */
export function importStockRows(group: ImportGroup): Array<{ variant: string; quantity: number }> {
  return [...group.stock.entries()]
    .filter(([variant]) => group.variants.length === 0 || variant !== '')
    .map(([variant, quantity]) => ({ variant, quantity }));
}
