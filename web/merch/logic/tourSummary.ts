// The tour summary of merch: units of every item and variant sold at each show, the start stock, takings per
// currency, attendance, and the settlement over all nights; with its file name and the texts of its heading.
import { cleanFileName } from '../../documents/exports/fileNames';
import { Decimal, parseDecimal } from '../../budget/money';
import { SHORT_MONTHS } from '../shared/merchText';
import { fileSafe } from './exports';
import { calcSettlement, type CardProcessor, type Settlement, type SettlementConcession, type SettlementFee } from './settlement';
import { compareText, findStockRow, normaliseVariant, variantsOf, type StockItem, type StockRow } from './stock';

export interface SummaryShow {
  id: string;
  date?: string | null;
  name?: string | null;
  venue_name?: string | null;
  day_type?: string | null;
  attendance?: number | null;
}

export interface SummarySale {
  tour_date_id?: string | null;
  item_id?: string | null;
  item_name_raw?: string | null;
  variant?: string | null;
  quantity?: number | null;
  unit_price?: number | string | null;
  currency?: string | null;
  payment_method?: string | null;
}

export interface SummaryRow {
  name: string;
  variant: string;
  start: number | null;
  /** Units per show id. */
  sold: Map<string, number>;
  total: number;
}

export interface CurrencyTakings {
  card: Decimal;
  cash: Decimal;
  gross: Decimal;
}

export interface MerchTourSummary {
  shows: SummaryShow[];
  rows: SummaryRow[];
  takings: Map<string, CurrencyTakings>;
  totalUnits: number;
  attendance: { logged: Array<{ show: SummaryShow; count: number }>; sum: number; missing: SummaryShow[] };
  settlement: Settlement;
}

export interface SummaryInput {
  dates: readonly SummaryShow[];
  sales: readonly SummarySale[];
  concessions: readonly SettlementConcession[];
  fees: readonly SettlementFee[];
  items: readonly StockItem[];
  stock: readonly StockRow[];
  processor: CardProcessor | null;
}

/** Venue name, else the date's name, else "Show". */
export const showLabel = (show: SummaryShow) => show.venue_name || show.name || 'Show';

export function merchTourSummaryData(input: SummaryInput): MerchTourSummary {
  const shows = input.dates.filter((d) => d.day_type !== 'travel_day').sort((a, b) => (a.date ?? '').localeCompare(b.date ?? ''));
  const byId = new Map(input.items.map((item) => [item.id, item]));
  const rows = new Map<string, SummaryRow>();
  const rowFor = (key: string, make: () => Omit<SummaryRow, 'sold' | 'total'>) => {
    let row = rows.get(key);
    if (!row) rows.set(key, (row = { ...make(), sold: new Map(), total: 0 }));
    return row;
  };
  for (const item of input.items) {
    const variants = variantsOf(item);
    for (const variant of variants.length ? variants : ['']) {
      rowFor(`${item.id}\u0000${variant}`, () => ({
        name: item.name ?? '',
        variant,
        start: findStockRow(input.stock, item.id, variant)?.starting_quantity ?? null,
      }));
    }
  }
  const takings = new Map<string, CurrencyTakings>();
  let totalUnits = 0;
  for (const sale of input.sales) {
    const item = byId.get(sale.item_id ?? '');
    const variant = normaliseVariant(item, sale.variant);
    const row = item
      ? rowFor(`${item.id}\u0000${variant}`, () => ({ name: item.name ?? '', variant, start: null }))
      : rowFor(`raw\u0000${sale.item_name_raw || '(unknown)'}`, () => ({ name: sale.item_name_raw || '(unknown)', variant: '', start: null }));
    const quantity = sale.quantity ?? 0;
    const showId = sale.tour_date_id ?? '';
    row.sold.set(showId, (row.sold.get(showId) ?? 0) + quantity);
    row.total += quantity;
    totalUnits += quantity;
    const currency = sale.currency || 'GBP';
    const amount = (parseDecimal(sale.unit_price ?? 0) ?? Decimal.ZERO).mul(quantity);
    const t = takings.get(currency) ?? { card: Decimal.ZERO, cash: Decimal.ZERO, gross: Decimal.ZERO };
    takings.set(currency, {
      card: sale.payment_method === 'cash' ? t.card : t.card.add(amount),
      cash: sale.payment_method === 'cash' ? t.cash.add(amount) : t.cash,
      gross: t.gross.add(amount),
    });
  }
  const logged = shows.filter((s) => (s.attendance ?? 0) > 0).map((show) => ({ show, count: show.attendance as number }));
  return {
    shows,
    rows: [...rows.values()].sort((a, b) => compareText(a.name, b.name) || compareText(a.variant, b.variant)),
    takings,
    totalUnits,
    attendance: { logged, sum: logged.reduce((n, l) => n + l.count, 0), missing: shows.filter((s) => !((s.attendance ?? 0) > 0)) },
    settlement: calcSettlement(input.sales, input.concessions, input.fees, input.processor),
  };
}

/** Shows in groups of at most `size`, one table per group. */
export function showGroups<T>(shows: readonly T[], size = 8): T[][] {
  const groups: T[][] = [];
  for (let at = 0; at < shows.length; at += size) groups.push(shows.slice(at, at + size));
  return groups;
}

const LONG_MONTHS = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October', 'November', 'December'];
const parts = (date: string | null | undefined) => {
  const match = /^(\d{4})-(\d{2})-(\d{2})/.exec(date ?? '');
  return match ? { year: match[1], month: Number(match[2]) - 1, day: Number(match[3]) } : null;
};

/** "2 September 2026" for one show; "2 Sep – 20 Oct 2026" for several; "" without dates. */
export function summaryDateRange(shows: readonly SummaryShow[]): string {
  const first = parts(shows[0]?.date);
  const last = parts(shows.at(-1)?.date);
  if (!first || !last) return '';
  if (shows.length === 1) return `${first.day} ${LONG_MONTHS[first.month]} ${first.year}`;
  return `${first.day} ${SHORT_MONTHS[first.month]} – ${last.day} ${SHORT_MONTHS[last.month]} ${last.year}`;
}

/** A show's column head: day and month as two digits each ("02/09"), a line break, and its venue. */
export function showColumnHead(show: SummaryShow): string {
  const p = parts(show.date);
  const day = p ? `${String(p.day).padStart(2, '0')}/${String(p.month + 1).padStart(2, '0')}` : '';
  return `${day}\n${showLabel(show)}`;
}

/**
 * The show names joined by " · ", wrapped by `wrap` and cut to `maxLines`: as many names as fit, then
 * "+ n more…" for the rest.
 */
export function showNamesLines(names: readonly string[], wrap: (text: string) => string[], maxLines = 3): string[] {
  const all = wrap(names.join(' · '));
  if (all.length <= maxLines) return all;
  for (let kept = names.length - 1; kept >= 0; kept--) {
    const text = [...names.slice(0, kept), `+ ${names.length - kept} more…`].join(' · ');
    const wrapped = wrap(text);
    if (wrapped.length <= maxLines) return wrapped;
  }
  return wrap(`+ ${names.length} more…`).slice(0, maxLines);
}

/** "Attendance: 1200 (Roundhouse 700, Academy 500 – none logged for Barrowland)", or null when nothing is logged. */
export function attendanceText(summary: MerchTourSummary): string | null {
  const { logged, sum, missing } = summary.attendance;
  if (logged.length === 0) return null;
  const each = logged.map((l) => `${showLabel(l.show)} ${l.count}`).join(', ');
  const none = missing.length ? ` – none logged for ${missing.map(showLabel).join(', ')}` : '';
  return `Attendance: ${sum} (${each}${none})`;
}

export function tourSummaryFileName(tourName: string | null | undefined): string {
  return cleanFileName(`merch-tour-summary-${fileSafe(tourName ?? '')}`, 'pdf', 'merch-tour-summary');
}
