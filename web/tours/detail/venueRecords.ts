// A tour's show dates as venues: the read both the venue editor and the route map share.
import { useQuery } from '@tanstack/react-query';
import { appClient } from '../../app/wiring/appClient';
import type { RouteVenue } from './routeEstimate';

export type VenueRecord = RouteVenue & { tour_id?: string | null; date?: string | null };

const toNumber = (value: unknown) => (value === null || value === undefined || value === '' ? null : Number(value));

export function useVenues(tourId: string) {
  return useQuery({
    queryKey: ['venues', tourId],
    queryFn: async () =>
      (await appClient.entities.TourvaneTourDate.filter({ tour_id: tourId })).map(
        (row) => ({ ...row, latitude: toNumber(row.latitude), longitude: toNumber(row.longitude), order: toNumber(row.order) }) as VenueRecord,
      ),
  });
}
