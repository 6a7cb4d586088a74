// Stock of merch items: which stock row an item and variant use, what a changed starting quantity or an
// adjustment does to on-hand, and the fixes that rebuild on-hand from the movement log.

export interface StockRow {
  id: string;
  item_id?: string | null;
  variant?: string | null;
  starting_quantity?: number | null;
  quantity_on_hand?: number | null;
}

export interface StockItem {
  id: string;
  name?: string | null;
  variants?: unknown;
}

export interface StockMovement {
  item_id?: string | null;
  variant?: string | null;
  delta?: number | null;
  reason?: string | null;
}

export interface AdjustReason {
  key: 'restock' | 'damage' | 'loss' | 'correction';
  label: string;
  /** +1 or −1; 0 when chosen per row. */
  sign: 1 | -1 | 0;
  note: string;
}

export const stockAdjustReasons: readonly AdjustReason[] = [
  { key: 'restock', label: 'Restock', sign: 1, note: 'Add new units to the stock pool.' },
  { key: 'damage', label: 'Damaged', sign: -1, note: 'Written off — unsellable.' },
  { key: 'loss', label: 'Lost / stolen', sign: -1, note: 'Missing from the box.' },
  { key: 'correction', label: 'Correction', sign: 0, note: 'Fix a bad count. Use + to add, – to subtract.' },
];

/** An item's variants as a list of names. */
export function variantsOf(item: StockItem | null | undefined): string[] {
  return Array.isArray(item?.variants) ? item.variants.filter((v): v is string => typeof v === 'string') : [];
}

/** The stock row of an item and variant: the exact variant's, else the item's row with an empty variant. */
export function findStockRow<R extends StockRow>(rows: readonly R[], itemId: string, variant: string | null | undefined): R | undefined {
  const mine = rows.filter((row) => row.item_id === itemId);
  return mine.find((row) => (row.variant ?? '') === (variant ?? '')) ?? mine.find((row) => !row.variant);
}

/**
 * On-hand after the starting quantity changes from `oldStart` to `newStart`: units already gone stay gone,
 * and on-hand never drops below 0.
 */
export function onHandAfterStartChange(newStart: number, oldStart: number, onHand: number): number {
  if (newStart === oldStart) return onHand;
  return Math.max(0, newStart - (oldStart - onHand));
}

/** A row's delta in the adjustment dialog: 0 unless a number above 0 was typed. */
export function adjustmentDelta(reason: AdjustReason, typed: string, correctionSign: 1 | -1 = 1): number {
  const value = Number(typed.trim());
  if (typed.trim() === '' || !Number.isFinite(value) || value <= 0) return 0;
  const whole = Math.floor(value);
  return (reason.sign === 0 ? correctionSign : reason.sign) * whole;
}

export interface AdjustmentResult {
  quantity_on_hand: number;
  starting_quantity: number;
  /** The change on-hand really took: what the movement log records. */
  applied: number;
}

/** An adjustment of one row: on-hand stays at 0 or above, and the log keeps the change applied. */
export function applyAdjustment(row: { starting_quantity?: number | null; quantity_on_hand?: number | null }, delta: number, reason: AdjustReason['key']): AdjustmentResult {
  const onHand = row.quantity_on_hand ?? 0;
  const start = row.starting_quantity ?? 0;
  const next = Math.max(0, onHand + delta);
  return { quantity_on_hand: next, starting_quantity: reason === 'restock' ? start + delta : start, applied: next - onHand };
}

/** A movement's variant matched to its item: trimmed, the item's spelling when it matches ignoring case, else empty. */
export function normaliseVariant(item: StockItem | undefined, variant: string | null | undefined): string {
  const text = (variant ?? '').trim();
  if (!text) return '';
  const variants = variantsOf(item);
  if (variants.length === 0) return '';
  return variants.find((v) => v.toLowerCase() === text.toLowerCase()) ?? '';
}

export interface StockFix {
  row: StockRow;
  itemName: string;
  variant: string;
  now: number;
  fixed: number;
  delta: number;
}

/** The rows whose on-hand differs from starting + every logged change but restocks, sorted by item and variant. */
export function reconcileStock(items: readonly StockItem[], rows: readonly StockRow[], movements: readonly StockMovement[]): StockFix[] {
  const byId = new Map(items.map((item) => [item.id, item]));
  const sums = new Map<string, number>();
  for (const movement of movements) {
    if (movement.reason === 'restock' || !movement.item_id) continue;
    const key = `${movement.item_id}\u0000${normaliseVariant(byId.get(movement.item_id), movement.variant)}`;
    sums.set(key, (sums.get(key) ?? 0) + (movement.delta ?? 0));
  }
  const fixes: StockFix[] = [];
  for (const row of rows) {
    const variant = row.variant ?? '';
    const fixed = (row.starting_quantity ?? 0) + (sums.get(`${row.item_id}\u0000${variant}`) ?? 0);
    const now = row.quantity_on_hand ?? 0;
    if (fixed === now) continue;
    fixes.push({ row, itemName: byId.get(row.item_id ?? '')?.name || '(unknown)', variant, now, fixed, delta: fixed - now });
  }
  return fixes.sort((a, b) => compareText(a.itemName, b.itemName) || compareText(a.variant, b.variant));
}

/** Locale order ignoring case and accents. */
export function compareText(a: string, b: string): number {
  return a.localeCompare(b, undefined, { sensitivity: 'base' });
}

/** "n item" / "n items". */
export function plural(n: number, word: string, suffix = 's'): string {
  return `${n} ${word}${n === 1 ? '' : suffix}`;
}
