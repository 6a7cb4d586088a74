// The day's records both travel sections read: its venue details and its show date.
import { useQuery } from '@tanstack/react-query';
import type { TravelStore } from './travelStore';

export function useDayVenueDetails(store: TravelStore, tourId: string, venueId: string) {
  return useQuery({
    queryKey: ['tourvaneVenueDetails', tourId, venueId],
    queryFn: () => store.venueDetails.filter({ tour_id: tourId, venue_id: venueId }),
  });
}

export function useShowDate(store: TravelStore, venueId: string) {
  return useQuery({ queryKey: ['venue', venueId], queryFn: () => store.showDates.get(venueId) });
}
