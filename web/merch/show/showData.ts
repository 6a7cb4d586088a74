// The records of one show's merch night, read through the entity interface under the shared query keys.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { entities, merchKeys, type MerchMovement, type MerchSale, type ShowDateRecord } from '../merchData';

export interface MerchConcession {
  id: string;
  structure?: string | null;
  percentage?: number | null;
  flat_amount?: number | null;
  flat_currency?: string | null;
  per_item_amount?: number | null;
  per_item_currency?: string | null;
  notes?: string | null;
}
export interface MerchSellerFee {
  id: string;
  seller_name?: string | null;
  seller_contact?: string | null;
  flat_amount?: number | null;
  flat_currency?: string | null;
  percentage?: number | null;
  notes?: string | null;
}
export interface MerchCashReceipt {
  id: string;
  receipt_type?: string | null;
  recipient_name?: string | null;
  recipient_contact?: string | null;
  amount?: number | null;
  currency?: string | null;
  description?: string | null;
  issued_at?: string | null;
  issuer_signature_url?: string | null;
  recipient_signature_url?: string | null;
  budget_entry_id?: string | null;
}

function byDate<T>(entity: string, dateId: string, extra: Record<string, unknown> = {}) {
  return async () => (await entities[entity].filter({ tour_date_id: dateId, ...extra })) as unknown as T[];
}

export function useShowNight(dateId: string) {
  const date = useQuery({
    queryKey: merchKeys.showDate(dateId),
    queryFn: async () => ((await entities.TourvaneTourDate.get(dateId)) as unknown as ShowDateRecord | null) ?? null,
    enabled: Boolean(dateId),
  });
  const sales = useQuery({ queryKey: merchKeys.sales(dateId), queryFn: byDate<MerchSale>('MerchSale', dateId), enabled: Boolean(dateId) });
  const comps = useQuery({ queryKey: merchKeys.comps(dateId), queryFn: byDate<MerchMovement>('MerchStockMovement', dateId, { reason: 'comp' }), enabled: Boolean(dateId) });
  const concessions = useQuery({ queryKey: merchKeys.concessions(dateId), queryFn: byDate<MerchConcession>('MerchConcession', dateId), enabled: Boolean(dateId) });
  const fees = useQuery({ queryKey: merchKeys.fees(dateId), queryFn: byDate<MerchSellerFee>('MerchSellerFee', dateId), enabled: Boolean(dateId) });
  const receipts = useQuery({ queryKey: merchKeys.receipts(dateId), queryFn: byDate<MerchCashReceipt>('MerchCashReceipt', dateId), enabled: Boolean(dateId) });
  return { date, sales, comps, concessions, fees, receipts };
}

export function useRefreshNight(dateId: string, tourId: string) {
  const queryClient = useQueryClient();
  return (...which: Array<keyof typeof merchKeys>) =>
    Promise.all(
      which.map((key) => {
        const make = merchKeys[key] as (id: string) => unknown[];
        const tourKeyed = key === 'items' || key === 'prices' || key === 'stock' || key === 'tour' || key === 'dates';
        return queryClient.invalidateQueries({ queryKey: tourKeyed ? make(tourId).slice(0, 2) : make(dateId) });
      }),
    );
}
