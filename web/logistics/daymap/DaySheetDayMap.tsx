// The day sheet's "Day Map" section: the day map fed with the day's show date, venue details, stays and legs,
// read through the same queries as the travel and hotel sections.
import { useQuery } from '@tanstack/react-query';
import type { StayRecord } from '../../store/entityMap';
import { sortLegs } from '../legs/legOrder';
import { useDayVenueDetails, useShowDate } from '../sections/dayQueries';
import { useTravelStore } from '../sections/travelStore';
import { staysForDay } from '../stays/staysForDay';
import { DayMap } from './DayMap';

type Row = Record<string, unknown> & { id: string };

export function DaySheetDayMap({ tourId, day, lightMode }: { tourId: string; day: { id: string; date: string }; lightMode: boolean }) {
  const store = useTravelStore();
  const showDate = useShowDate(store, day.id);
  const details = useDayVenueDetails(store, tourId, day.id);
  const legs = useQuery({ queryKey: ['tourvaneTravelInfo', tourId, day.id], queryFn: () => store.legs.filter({ tour_id: tourId, venue_id: day.id }, null, 50) });
  const stays = useQuery({ queryKey: ['tourvaneAccommodationAll', tourId], queryFn: () => store.stays.filter({ tour_id: tourId }, null, 200) });
  return (
    <DayMap
      venue={showDate.data ?? null}
      venueDetails={(details.data ?? []) as Row[]}
      accommodations={staysForDay((stays.data ?? []) as StayRecord[], day.id, day.date) as unknown as Row[]}
      travelInfo={sortLegs(legs.data ?? []) as unknown as Row[]}
      lightMode={lightMode}
    />
  );
}
