// The nightly sales sheet: sales grouped by item, variant, currency and price with the stock each group
// started and ended with, the unsold inventory, totals per currency, and the sheet as CSV.
import { cleanFileName, fileDate } from '../../documents/exports/fileNames';
import { Decimal, parseDecimal } from '../../budget/money';
import { merchMoney } from './currencies';
import { csvValue, fileSafe } from './exports';
import { deductionSections, netSettlementTable } from './settlementReport';
import { calcSettlement, type CardProcessor, type SettlementConcession, type SettlementFee } from './settlement';
import { compareText, findStockRow, normaliseVariant, variantsOf, type StockItem, type StockRow } from './stock';

export interface SheetSale {
  item_id?: string | null;
  item_name_raw?: string | null;
  variant?: string | null;
  quantity?: number | null;
  unit_price?: number | null;
  currency?: string | null;
  payment_method?: string | null;
}
export interface SheetComp {
  item_id?: string | null;
  variant?: string | null;
  delta?: number | null;
}

export interface SheetRow {
  name: string;
  variant: string;
  notInInventory: boolean;
  currency: string | null;
  unitPrice: Decimal | null;
  units: number;
  card: Decimal;
  cash: Decimal;
  comped: number | null;
  start: number | null;
  end: number | null;
}

export interface NightlySheet {
  rows: SheetRow[];
  totals: Map<string, { card: Decimal; cash: Decimal; units: number }>;
  unitsSold: number;
  unitsComped: number;
  attendance: number | null;
  spendPerHead: Map<string, Decimal>;
}

export function nightlySheetData(
  sales: readonly SheetSale[],
  comps: readonly SheetComp[],
  items: readonly StockItem[],
  stock: readonly StockRow[],
  attendance: number | null | undefined,
): NightlySheet {
  const byId = new Map(items.map((i) => [i.id, i]));
  const compedBy = new Map<string, number>();
  for (const comp of comps) {
    const key = `${comp.item_id}\u0000${normaliseVariant(byId.get(comp.item_id ?? ''), comp.variant)}`;
    compedBy.set(key, (compedBy.get(key) ?? 0) + Math.abs(comp.delta ?? 0));
  }
  const groups = new Map<string, SheetRow & { itemId: string | null }>();
  const soldBy = new Map<string, number>();
  for (const sale of sales) {
    const item = byId.get(sale.item_id ?? '');
    const variant = normaliseVariant(item, sale.variant);
    const currency = sale.currency || 'GBP';
    const price = parseDecimal(sale.unit_price ?? 0) ?? Decimal.ZERO;
    const quantity = sale.quantity ?? 0;
    const key = [sale.item_id ?? sale.item_name_raw, variant, currency, price.toFixed(2)].join('\u0000');
    const group = groups.get(key) ?? {
      itemId: item ? item.id : null,
      name: item?.name || sale.item_name_raw || '(unknown item)',
      variant,
      notInInventory: !item,
      currency,
      unitPrice: price.round(2),
      units: 0,
      card: Decimal.ZERO,
      cash: Decimal.ZERO,
      comped: null,
      start: null,
      end: null,
    };
    group.units += quantity;
    const amount = price.mul(quantity);
    if (sale.payment_method === 'cash') group.cash = group.cash.add(amount);
    else group.card = group.card.add(amount);
    groups.set(key, group);
    if (item) soldBy.set(`${item.id}\u0000${variant}`, (soldBy.get(`${item.id}\u0000${variant}`) ?? 0) + quantity);
  }
  const sorted = [...groups.values()].sort(
    (a, b) =>
      compareText(a.name, b.name) ||
      compareText(a.variant, b.variant) ||
      compareText(a.currency ?? '', b.currency ?? '') ||
      (a.unitPrice as Decimal).compare(b.unitPrice as Decimal),
  );
  const usedRows = new Set<string>();
  for (const group of sorted) {
    if (!group.itemId) continue;
    const row = findStockRow(stock, group.itemId, group.variant);
    if (!row || usedRows.has(row.id)) continue;
    usedRows.add(row.id);
    const key = `${group.itemId}\u0000${row.variant ?? ''}`;
    group.end = row.quantity_on_hand ?? 0;
    group.comped = compedBy.get(key) ?? 0;
    group.start = group.end + (soldBy.get(key) ?? 0) + group.comped;
  }
  const sold = new Set(sorted.filter((g) => g.itemId).map((g) => `${g.itemId}\u0000${g.variant}`));
  const unsold: SheetRow[] = [];
  for (const item of [...items].sort((a, b) => compareText(a.name ?? '', b.name ?? ''))) {
    const variants = variantsOf(item);
    for (const variant of variants.length ? variants : ['']) {
      if (sold.has(`${item.id}\u0000${variant}`)) continue;
      const row = findStockRow(stock, item.id, variant);
      if (row && usedRows.has(row.id)) continue;
      if (row) usedRows.add(row.id);
      const comped = row ? (compedBy.get(`${item.id}\u0000${row.variant ?? ''}`) ?? 0) : null;
      const end = row ? (row.quantity_on_hand ?? 0) : null;
      unsold.push({
        name: item.name ?? '',
        variant,
        notInInventory: false,
        currency: null,
        unitPrice: null,
        units: 0,
        card: Decimal.ZERO,
        cash: Decimal.ZERO,
        comped,
        start: end === null ? null : end + (comped ?? 0),
        end,
      });
    }
  }
  const totals = new Map<string, { card: Decimal; cash: Decimal; units: number }>();
  for (const group of sorted) {
    const total = totals.get(group.currency!) ?? { card: Decimal.ZERO, cash: Decimal.ZERO, units: 0 };
    totals.set(group.currency!, { card: total.card.add(group.card), cash: total.cash.add(group.cash), units: total.units + group.units });
  }
  const heads = attendance && attendance > 0 ? attendance : null;
  const spendPerHead = new Map<string, Decimal>();
  if (heads) for (const [currency, t] of totals) spendPerHead.set(currency, t.card.add(t.cash).div(heads, 12));
  return {
    rows: [...sorted.map(({ itemId: _itemId, ...row }) => row), ...unsold],
    totals,
    unitsSold: sorted.reduce((n, g) => n + g.units, 0),
    unitsComped: [...compedBy.values()].reduce((n, c) => n + c, 0),
    attendance: heads,
    spendPerHead,
  };
}

export interface SheetHeader {
  artistName: string | null;
  tourName: string | null;
  venue: string;
  dateText: string;
}

/** The sheet as CSV lines separated by LF. */
export function nightlySheetCsv(
  sheet: NightlySheet,
  header: SheetHeader,
  settlementInput: { sales: readonly SheetSale[]; concessions: readonly SettlementConcession[]; fees: readonly SettlementFee[]; processor: CardProcessor | null },
): string {
  const lines: string[][] = [];
  if (header.artistName) lines.push([header.artistName]);
  lines.push(['Merch nightly sales sheet'], ['Tour', header.tourName ?? ''], ['Venue', header.venue], ['Date', header.dateText || '—']);
  if (sheet.attendance) lines.push(['Attendance', String(sheet.attendance)]);
  lines.push([], ['Item', 'Variant', 'Unit price', 'Qty sold', 'Comped', 'Card sale', 'Cash sale', 'Start stock', 'End stock']);
  for (const row of sheet.rows) lines.push(sheetRowCells(row));
  lines.push([], ['TOTALS'], ['Items sold', String(sheet.unitsSold)]);
  if (sheet.unitsComped > 0) lines.push(['Items comped', String(sheet.unitsComped)]);
  for (const [c, t] of sheet.totals) {
    lines.push([`Card sale (${c})`, merchMoney(t.card, c)], [`Cash sale (${c})`, merchMoney(t.cash, c)], [`Total (${c})`, merchMoney(t.card.add(t.cash), c)]);
  }
  if (sheet.attendance) {
    lines.push([], ['Attendance', String(sheet.attendance)]);
    for (const [c, v] of sheet.spendPerHead) lines.push([`Spend per head (${c})`, merchMoney(v, c)]);
  }
  const s = calcSettlement(settlementInput.sales, settlementInput.concessions, settlementInput.fees, settlementInput.processor);
  for (const section of deductionSections(s)) {
    lines.push([], [section.title]);
    if (section.lines.length === 0) lines.push(['(none logged)']);
    lines.push(...section.lines);
  }
  const net = netSettlementTable(s);
  lines.push([], ['NET SETTLEMENT'], net.head, ...net.rows);
  return lines.map((cells) => cells.map(csvValue).join(',')).join('\n');
}

export function nightlySheetFileName(tourName: string | null, date: string | null, venue: string | null, extension: 'csv' | 'pdf' = 'csv'): string {
  return cleanFileName(`merch-${fileSafe(tourName || 'tour')}-${fileDate(date) || 'show'}-${fileSafe(venue || 'show')}`, extension, 'merch');
}

/** One sheet row's cells: name (marked when not in inventory), variant, unit price, sold, comped, card, cash, start, end; empty cells for none. */
export function sheetRowCells(row: SheetRow): string[] {
  const money = (v: Decimal) => (row.currency ? merchMoney(v, row.currency) : '');
  return [
    row.name + (row.notInInventory ? ' (not in inventory)' : ''),
    row.variant,
    row.unitPrice && row.currency ? merchMoney(row.unitPrice, row.currency) : '',
    String(row.units),
    row.comped === null ? '' : String(row.comped),
    money(row.card),
    money(row.cash),
    row.start === null ? '' : String(row.start),
    row.end === null ? '' : String(row.end),
  ];
}

/** Per currency: card, cash and their total; spend per head when attendance is known. */
export function sheetTotalsRows(sheet: NightlySheet): string[][] {
  return [...sheet.totals].map(([c, t]) => [
    c,
    merchMoney(t.card, c),
    merchMoney(t.cash, c),
    merchMoney(t.card.add(t.cash), c),
    ...(sheet.attendance ? [merchMoney(sheet.spendPerHead.get(c) ?? Decimal.ZERO, c)] : []),
  ]);
}
