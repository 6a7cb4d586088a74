// One line under a hotel: how far it is from the venue, on foot and by car.
import { hotelDistanceParts } from '../stays/hotelDistance';
import { useHotelDistance } from './useHotelDistance';

export interface HotelDistanceProps {
  hotelAddress: string | null | undefined;
  venueAddress: string | null | undefined;
  budgetCurrency: string | null | undefined;
  lightMode?: boolean;
}

export function HotelDistance({ hotelAddress, venueAddress, budgetCurrency }: HotelDistanceProps) {
  const distance = useHotelDistance(hotelAddress, venueAddress);
  if (!hotelAddress?.trim()) return null;
  const line = (text: string) => <p className="text-xs text-muted-foreground">{text}</p>;
  if (!venueAddress?.trim()) return line('Set a venue address to see distance');
  if (distance.isError) return line("Couldn't calculate distance");
  if (!distance.data) return line('Distance from venue…');
  return line(hotelDistanceParts(distance.data, budgetCurrency).join(' · '));
}
