import { describe, expect, it } from 'vitest';
import { Decimal } from '../../budget/money';
import { exportInventoryCsv } from './inventoryExport';

const rows = [{ itemName: 'Tee', variant: 'M', current: 28, starting: 40, price: Decimal.from(25) }];

describe('inventory CSV export', () => {
  it.each([
    [true, 'Exported 1 row to CSV'],
    [false, null],
  ])('a save that answers %s toasts %j', async (saved, toastText) => {
    const names: string[] = [];
    const text = await exportInventoryCsv(rows, 'GBP', 'Autumn Tour 2026!', async (_csv, name) => {
      names.push(name);
      return saved;
    });
    expect(text).toBe(toastText);
    expect(names).toEqual(['autumn-tour-2026-inventory-gbp.csv']);
  });
});
