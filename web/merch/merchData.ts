// Reads and writes of the merch pages, through the entity interface (local first, synchronised later), with
// the query keys both pages share.
import { useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { appClient } from '../app/wiring/appClient';
import { findStockRow } from './logic/stock';

export interface MerchItem {
  id: string;
  tour_id?: string | null;
  artist_id?: string | null;
  name?: string | null;
  variants?: string[] | null;
  image_url?: string | null;
}
export interface MerchPrice {
  id: string;
  item_id: string;
  variant?: string | null;
  currency?: string | null;
  amount?: number | null;
}
export interface MerchStock {
  id: string;
  tour_id?: string | null;
  item_id: string;
  variant?: string | null;
  starting_quantity?: number | null;
  quantity_on_hand?: number | null;
}
export interface MerchMovement {
  id: string;
  item_id?: string | null;
  variant?: string | null;
  delta?: number | null;
  reason?: string | null;
  tour_date_id?: string | null;
  sale_id?: string | null;
  notes?: string | null;
  created_at?: string;
}
export interface MerchSale {
  id: string;
  tour_date_id?: string | null;
  item_id?: string | null;
  item_name_raw?: string | null;
  variant?: string | null;
  quantity?: number | null;
  unit_price?: number | null;
  currency?: string | null;
  payment_method?: string | null;
  source?: string | null;
  upload_id?: string | null;
  sold_at?: string | null;
}
export interface ShowDateRecord {
  id: string;
  tour_id?: string | null;
  date?: string | null;
  name?: string | null;
  venue_name?: string | null;
  city?: string | null;
  country?: string | null;
  venue_country?: string | null;
  day_type?: string | null;
  attendance?: number | null;
  merch_notes?: string | null;
  merch_pushed_to_budget_at?: string | null;
}

type Row = Record<string, unknown>;
export const entities = appClient.entities as unknown as Record<
  string,
  {
    filter(where: Row): Promise<Row[]>;
    get(id: string): Promise<Row | null>;
    create(record: Row): Promise<Row>;
    update(id: string, changes: Row): Promise<Row>;
    delete(id: string): Promise<void>;
  }
>;

export const newId = () => crypto.randomUUID();

export const merchKeys = {
  items: (tourId: string) => ['merchItems', tourId],
  prices: (tourId: string, ids: string[] = []) => ['merchPrices', tourId, ids],
  stock: (tourId: string, ids: string[] = []) => ['merchStock', tourId, ids],
  dates: (tourId: string) => ['merchTourDates', tourId],
  tour: (tourId: string) => ['tour', tourId],
  movements: (tourId: string, ids: string[] = []) => ['merchStockMovementsForTour', tourId, ids],
  showDate: (dateId: string) => ['merchShowTourDate', dateId],
  sales: (dateId: string) => ['merchShowSales', dateId],
  comps: (dateId: string) => ['merchShowComps', dateId],
  concessions: (dateId: string) => ['merchConcessions', dateId],
  fees: (dateId: string) => ['merchSellerFees', dateId],
  receipts: (dateId: string) => ['merchCashReceipts', dateId],
};

async function forItems<T>(entity: string, ids: string[]): Promise<T[]> {
  const lists = await Promise.all(ids.map((id) => entities[entity].filter({ item_id: id })));
  return lists.flat() as unknown as T[];
}

/** Items, prices and stock of a tour. */
export function useInventory(tourId: string) {
  const items = useQuery({
    queryKey: merchKeys.items(tourId),
    queryFn: async () => (await entities.MerchItem.filter({ tour_id: tourId })) as unknown as MerchItem[],
    enabled: Boolean(tourId),
  });
  const ids = (items.data ?? []).map((i) => i.id).sort();
  const prices = useQuery({
    queryKey: merchKeys.prices(tourId, ids),
    queryFn: () => forItems<MerchPrice>('MerchPrice', ids),
    enabled: items.isSuccess,
  });
  const stock = useQuery({
    queryKey: merchKeys.stock(tourId, ids),
    queryFn: () => forItems<MerchStock>('MerchStock', ids),
    enabled: items.isSuccess,
  });
  return { items, prices, stock, ids };
}

export function useTourDates(tourId: string) {
  return useQuery({
    queryKey: merchKeys.dates(tourId),
    queryFn: async () =>
      ((await entities.TourvaneTourDate.filter({ tour_id: tourId })) as unknown as ShowDateRecord[]).sort((a, b) =>
        (a.date ?? '').localeCompare(b.date ?? ''),
      ),
    enabled: Boolean(tourId),
  });
}

/** The prices and stock rows of these items, read afresh (the inventory export reads its own). */
export async function readPricesAndStock(ids: string[]): Promise<{ prices: MerchPrice[]; stock: MerchStock[] }> {
  const [prices, stock] = await Promise.all([forItems<MerchPrice>('MerchPrice', ids), forItems<MerchStock>('MerchStock', ids)]);
  return { prices, stock };
}

export function readMovements(ids: string[]): Promise<MerchMovement[]> {
  return forItems<MerchMovement>('MerchStockMovement', ids);
}

/** Drops every cached read of a tour's inventory. */
export function invalidateInventory(queryClient: QueryClient, tourId: string): Promise<unknown> {
  return Promise.all(
    [merchKeys.items(tourId), ['merchPrices', tourId], ['merchStock', tourId]].map((queryKey) => queryClient.invalidateQueries({ queryKey })),
  );
}

export function useInvalidateInventory(tourId: string) {
  const queryClient = useQueryClient();
  return () => invalidateInventory(queryClient, tourId);
}

/**
 * Moves the stock row of an item and variant by `delta` (the variant's row, else the item's row with an
 * empty variant; nothing without one). `stock` is the running list the action keeps.
 */
export async function moveStock(stock: MerchStock[], itemId: string, variant: string | null | undefined, delta: number): Promise<void> {
  const row = findStockRow(stock, itemId, variant);
  if (!row) return;
  const next = (row.quantity_on_hand ?? 0) + delta;
  await entities.MerchStock.update(row.id, { quantity_on_hand: next });
  row.quantity_on_hand = next;
}

export const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));
