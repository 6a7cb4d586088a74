// Recording and removing a night's sales and comps: every sale has one "sale" movement and moves its stock
// row; removing a sale removes its movements first, so the log never keeps a sale the stock gave back.
import type { MerchMovement, MerchSale, MerchStock } from '../merchData';

export interface SaleStore {
  createSale(sale: MerchSale): Promise<void>;
  deleteSale(id: string): Promise<void>;
  createMovement(movement: Omit<MerchMovement, 'id'> & { id: string }): Promise<void>;
  movementsOfSale(saleId: string): Promise<MerchMovement[]>;
  deleteMovement(id: string): Promise<void>;
  /** Moves the stock row of an item and variant by a delta (no row: nothing). */
  moveStock(itemId: string, variant: string | null | undefined, delta: number): Promise<void>;
  newId(): string;
}

export const DELETE_SALE_FAILED = 'Could not delete sale';

/** A sale with its movement and its stock taken out. */
export async function recordSale(store: SaleStore, sale: MerchSale): Promise<void> {
  await store.createSale(sale);
  const quantity = sale.quantity ?? 1;
  await store.createMovement({
    id: store.newId(),
    item_id: sale.item_id,
    variant: sale.variant ?? '',
    delta: -quantity,
    reason: 'sale',
    tour_date_id: sale.tour_date_id,
    sale_id: sale.id,
    notes: null,
  });
  if (sale.item_id) await store.moveStock(sale.item_id, sale.variant, -quantity);
}

/**
 * Removes a sale: its movements first (a failure stops here, with nothing else changed), then its quantity
 * goes back to stock and the sale is deleted.
 */
export async function removeSale(store: SaleStore, sale: MerchSale): Promise<void> {
  try {
    for (const movement of await store.movementsOfSale(sale.id)) await store.deleteMovement(movement.id);
  } catch (error) {
    throw new Error(`${DELETE_SALE_FAILED}: ${error instanceof Error ? error.message : String(error)}`, { cause: error });
  }
  if (sale.item_id) await store.moveStock(sale.item_id, sale.variant, sale.quantity ?? 1);
  await store.deleteSale(sale.id);
}

/** A store over the entity interface with a running list of stock rows. */
export function saleStore(
  entities: Record<string, { filter(where: Record<string, unknown>): Promise<Record<string, unknown>[]>; create(r: Record<string, unknown>): Promise<unknown>; delete(id: string): Promise<void> }>,
  moveStock: (stock: MerchStock[], itemId: string, variant: string | null | undefined, delta: number) => Promise<void>,
  stock: MerchStock[],
  newId: () => string,
): SaleStore {
  return {
    createSale: async (sale) => void (await entities.MerchSale.create({ ...sale })),
    deleteSale: (id) => entities.MerchSale.delete(id),
    createMovement: async (movement) => void (await entities.MerchStockMovement.create({ ...movement })),
    movementsOfSale: async (saleId) => (await entities.MerchStockMovement.filter({ sale_id: saleId })) as unknown as MerchMovement[],
    deleteMovement: (id) => entities.MerchStockMovement.delete(id),
    moveStock: (itemId, variant, delta) => moveStock(stock, itemId, variant, delta),
    newId,
  };
}
