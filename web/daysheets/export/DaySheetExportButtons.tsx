// The day-sheet page's export buttons: the chosen day ("Export Day as PDF") and several days ("Export
// Multiple Days as PDF"). The day's lists are the page's own cached reads, filtered as the sections show them.
import { useQuery } from '@tanstack/react-query';
import { FileDown, Files } from 'lucide-react';
import { Button } from '../../foundation/ui/button';
import { staysForDay } from '../../logistics/stays/staysForDay';
import type { StayRecord } from '../../store/entityMap';
import { dayListQuery, type DaySheetServices, type DaySheetUser } from '../daySheetServices';
import type { Day } from '../page/tourDays';
import { visibleLists, type DayLists } from './dayExportData';
import { ExportDaySheetDialog } from './ExportDaySheetDialog';
import { MultiDayExportDialog } from './MultiDayExportDialog';

type Row = Record<string, unknown>;

export interface DaySheetExportButtonsProps {
  services: DaySheetServices;
  tour: Row;
  day: Day | null;
  days: readonly Day[];
  user: DaySheetUser;
  permission: string | null;
}

export function DaySheetExportButtons({ services, tour, day, days, user, permission }: DaySheetExportButtonsProps) {
  const tourId = String(tour.id);
  const dayId = day?.id ?? '';
  const artistId = (tour.artist_id as string | null) ?? null;
  const read = (name: keyof DaySheetServices['records'], key: string, limit: number) => dayListQuery(services, name, key, tourId, dayId, limit);
  const scheduleItems = useQuery(read('TourvaneScheduleItem', 'tourvaneSchedule', 100)).data ?? [];
  const notes = useQuery(read('TourvaneNote', 'tourvaneNotes', 100)).data ?? [];
  const contacts = useQuery(read('TourvaneContact', 'tourvaneContacts', 100)).data ?? [];
  const venueDetails = useQuery(read('TourvaneVenueDetail', 'tourvaneVenueDetails', 50)).data ?? [];
  const travelInfo = useQuery(read('TourvaneTravelInfo', 'tourvaneTravelInfo', 50)).data ?? [];
  const guests = useQuery(read('GuestListEntry', 'guestList', 200)).data ?? [];
  const stays = useQuery({ queryKey: ['tourvaneAccommodationAll', tourId], queryFn: () => services.records.TourvaneAccommodation.filter({ tour_id: tourId }, undefined, 200) }).data ?? [];
  const artist = useQuery({ queryKey: ['artist', artistId], queryFn: () => services.records.Artist.get(artistId!), enabled: !!artistId, staleTime: 300_000 }).data;
  const viewer = { userId: user.id, email: user.email, permission: user.role === 'admin' ? 'admin' : permission };
  const accommodations = day ? (staysForDay(stays as StayRecord[], day.id, day.date) as unknown as Row[]) : [];
  const lists: DayLists = visibleLists({ scheduleItems, notes, contacts, venueDetails, travelInfo, guests, accommodations }, viewer);
  const logo = (artist?.logo_url as string | null | undefined) ?? null;
  const common = { tourName: tour.name as string | null, artistName: tour.artist_name as string | null, artistLogoUrl: logo, productSiteUrl: services.productSiteUrl };
  return (
    <>
      {day ? (
        <ExportDaySheetDialog
          {...common}
          key={day.id}
          tourId={tourId}
          venueId={day.id}
          venue={day}
          lists={lists}
          trigger={(open) => (
            <Button variant="secondary" size="sm" title="Export Day as PDF" onClick={open}>
              <FileDown className="h-4 w-4" /> Export Daysheet
            </Button>
          )}
        />
      ) : null}
      {days.length > 0 ? (
        <MultiDayExportDialog
          {...common}
          tourId={tourId}
          venues={days}
          records={services.records}
          viewer={viewer}
          trigger={(open) => (
            <Button variant="secondary" size="sm" title="Export Multiple Days as PDF" onClick={open}>
              <Files className="h-4 w-4" /> Export All Daysheets
            </Button>
          )}
        />
      ) : null}
    </>
  );
}
