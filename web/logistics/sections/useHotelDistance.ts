// The distance between a hotel and the venue, asked once per pair of addresses: fresh for a day, kept a week.
import { useQuery } from '@tanstack/react-query';
import { fetchHotelDistance } from '../stays/hotelDistance';
import { useTravelStore } from './travelStore';

const DAY_MS = 86_400_000;

/**
 * @param hotelAddress the hotel's address; nothing is asked while it is blank
 * @param venueAddress the venue's address; nothing is asked while it is blank
 */
export function useHotelDistance(hotelAddress: string | null | undefined, venueAddress: string | null | undefined) {
  const store = useTravelStore();
  const hotel = (hotelAddress ?? '').trim();
  const venue = (venueAddress ?? '').trim();
  return useQuery({
    queryKey: ['hotelDistance', hotel, venue],
    queryFn: () => fetchHotelDistance(hotel, venue, store.getDirections),
    enabled: hotel !== '' && venue !== '',
    staleTime: DAY_MS,
    gcTime: 7 * DAY_MS,
    retry: 1,
  });
}
