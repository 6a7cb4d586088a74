// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { MerchMovement, MerchSale } from '../merchData';
import { recordSale, removeSale, type SaleStore } from './saleActions';

/** An in-memory store of sales, movements and stock; `failing` names the operation that throws. */
function memoryStore(failing: string | null = null) {
  const sales = new Map<string, MerchSale>();
  const movements = new Map<string, MerchMovement>();
  const stock = new Map<string, number>([['tee\u0000M', 10]]);
  let counter = 0;
  const guard = (name: string) => {
    if (failing === name) throw new Error(`${name} failed`);
  };
  const store: SaleStore = {
    createSale: async (sale) => void sales.set(sale.id, sale),
    deleteSale: async (id) => (guard('deleteSale'), void sales.delete(id)),
    createMovement: async (movement) => void movements.set(movement.id, movement),
    movementsOfSale: async (saleId) => [...movements.values()].filter((m) => m.sale_id === saleId),
    deleteMovement: async (id) => (guard('deleteMovement'), void movements.delete(id)),
    moveStock: async (itemId, variant, delta) => {
      const key = `${itemId}\u0000${variant ?? ''}`;
      if (stock.has(key)) stock.set(key, stock.get(key)! + delta);
    },
    newId: () => `m${++counter}`,
  };
  return { store, sales, movements, stock };
}

const sale: MerchSale = { id: 's1', tour_date_id: 'd', item_id: 'tee', variant: 'M', quantity: 2, unit_price: 25, currency: 'GBP', payment_method: 'card' };

describe('sales and their stock', () => {
  it('a sale logs one movement and takes its quantity from stock; removing it gives both back', async () => {
    const { store, sales, movements, stock } = memoryStore();
    await recordSale(store, sale);
    expect([...movements.values()].map((m) => [m.delta, m.reason, m.sale_id, m.tour_date_id])).toEqual([[-2, 'sale', 's1', 'd']]);
    expect(stock.get('tee\u0000M')).toBe(8);
    await removeSale(store, sale);
    expect(stock.get('tee\u0000M')).toBe(10);
    expect([sales.size, movements.size]).toEqual([0, 0]);
  });

  it.each([
    { failing: 'deleteMovement', error: 'Could not delete sale: deleteMovement failed', stock: 8, sales: 1, movements: 1 },
    { failing: 'deleteSale', error: 'deleteSale failed', stock: 10, sales: 1, movements: 0 },
  ])('a failing $failing leaves a log that reconciles', async ({ failing, error, stock: left, sales: salesLeft, movements: movementsLeft }) => {
    const { store, sales, movements, stock } = memoryStore();
    await recordSale(store, sale);
    const broken = memoryStore(failing).store;
    const mixed: SaleStore = { ...store, [failing]: broken[failing as keyof SaleStore] };
    await expect(removeSale(mixed, sale)).rejects.toThrow(error);
    expect(stock.get('tee\u0000M')).toBe(left);
    expect(sales.size).toBe(salesLeft);
    expect(movements.size).toBe(movementsLeft);
    // Reconciling would rebuild on-hand as start + logged deltas: the stock matches whenever the sale's movement is gone or kept with it.
    expect(10 + [...movements.values()].reduce((sum, m) => sum + (m.delta ?? 0), 0)).toBe(left);
  });
});
