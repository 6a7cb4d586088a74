// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { adjustmentDelta, applyAdjustment, findStockRow, onHandAfterStartChange, reconcileStock, stockAdjustReasons } from './stock';

const reason = (key: string) => stockAdjustReasons.find((r) => r.key === key)!;

describe('stock', () => {
  it.each([
    [50, 40, 28, 38],
    [10, 40, 28, 0],
    [40, 40, 28, 28],
    [45, 40, 40, 45],
  ])('starting %i (was %i with %i on hand) leaves %i on hand', (q, s, h, expected) => {
    expect(onHandAfterStartChange(q, s, h)).toBe(expected);
  });

  it.each([
    ['damage', '', 1, 0],
    ['damage', '0', 1, 0],
    ['damage', 'x', 1, 0],
    ['damage', '3', 1, -3],
    ['restock', '10', 1, 10],
    ['correction', '2', -1, -2],
    ['correction', '2', 1, 2],
  ] as const)('%s typed %j (toggle %i) is a delta of %i', (key, typed, sign, delta) => {
    expect(adjustmentDelta(reason(key), typed, sign)).toBe(delta);
  });

  it.each([
    { name: 'a restock raises both', row: { starting_quantity: 40, quantity_on_hand: 28 }, delta: 10, key: 'restock', result: { starting_quantity: 50, quantity_on_hand: 38, applied: 10 } },
    { name: 'damage within stock', row: { starting_quantity: 40, quantity_on_hand: 28 }, delta: -3, key: 'damage', result: { starting_quantity: 40, quantity_on_hand: 25, applied: -3 } },
    { name: 'a loss beyond stock logs what was really taken', row: { starting_quantity: 10, quantity_on_hand: 3 }, delta: -5, key: 'loss', result: { starting_quantity: 10, quantity_on_hand: 0, applied: -3 } },
    { name: 'a correction on an empty row', row: {}, delta: -2, key: 'correction', result: { starting_quantity: 0, quantity_on_hand: 0, applied: 0 } },
  ] as const)('adjustment: $name', ({ row, delta, key, result }) => {
    expect(applyAdjustment(row, delta, key)).toEqual(result);
  });

  it('a clamped loss followed by reconciling proposes no fix', () => {
    const item = { id: 'i', name: 'Tee', variants: [] };
    const row = { id: 'r', item_id: 'i', variant: '', starting_quantity: 10, quantity_on_hand: 3 };
    const sold = { item_id: 'i', variant: '', delta: -7, reason: 'sale' };
    const loss = applyAdjustment(row, -5, 'loss');
    const after = { ...row, quantity_on_hand: loss.quantity_on_hand };
    expect(reconcileStock([item], [after], [sold, { item_id: 'i', variant: '', delta: loss.applied, reason: 'loss' }])).toEqual([]);
  });

  it('reconciles from the log: restocks are in the starting figure, variants match ignoring case', () => {
    const items = [{ id: 'tee', name: 'Tee', variants: ['M', 'L'] }, { id: 'lp', name: 'LP', variants: [] }];
    const rows = [
      { id: 'm', item_id: 'tee', variant: 'M', starting_quantity: 50, quantity_on_hand: 38 },
      { id: 'l', item_id: 'tee', variant: 'L', starting_quantity: 20, quantity_on_hand: 20 },
      { id: 'lp', item_id: 'lp', variant: '', starting_quantity: 10, quantity_on_hand: 10 },
    ];
    const movements = [
      { item_id: 'tee', variant: 'M', delta: 10, reason: 'restock' },
      { item_id: 'tee', variant: 'm', delta: -2, reason: 'sale' },
      { item_id: 'lp', variant: 'whatever', delta: -1, reason: 'comp' },
    ];
    const fixes = reconcileStock(items, rows, movements);
    expect(fixes.map((f) => [f.itemName, f.variant, f.now, f.fixed, f.delta])).toEqual([
      ['LP', '', 10, 9, -1],
      ['Tee', 'M', 38, 48, 10],
    ]);
    const applied = rows.map((r) => ({ ...r, quantity_on_hand: fixes.find((f) => f.row.id === r.id)?.fixed ?? r.quantity_on_hand }));
    expect(reconcileStock(items, applied, movements)).toEqual([]);
  });

  it('finds the variant row, else the item row', () => {
    const rows = [{ id: 'a', item_id: 'i', variant: '' }, { id: 'b', item_id: 'i', variant: 'M' }];
    expect(findStockRow(rows, 'i', 'M')?.id).toBe('b');
    expect(findStockRow(rows, 'i', 'XL')?.id).toBe('a');
    expect(findStockRow(rows, 'other', 'M')).toBeUndefined();
  });
});
