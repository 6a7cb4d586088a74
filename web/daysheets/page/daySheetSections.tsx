// The day sheet's sections: one entry each, with the key its collapsed state is stored under, its title, the wide
// screen's column and the narrow screen's tab. The page draws whatever this list holds, in list order per column;
// a section joins the day sheet by adding its entry here.
import type { ReactNode } from 'react';
import type { ShowDateRecord, TourRecord } from '../../store/entityMap';
import { AccommodationSection } from '../../logistics/sections/AccommodationSection';
import { AttachmentsSection } from '../attachments/AttachmentsSection';
import { ContactsSection } from '../contacts/ContactsSection';
import { GuestListSection } from '../guests/GuestListSection';
import { TourvaneNotes } from '../notes/TourvaneNotes';
import { VenueDetailsSection } from '../venue/VenueDetailsSection';
import { TravelInfoSection } from '../../logistics/sections/TravelInfoSection';
import { DaySheetDayMap } from '../../logistics/daymap/DaySheetDayMap';
import { TonightsCity } from '../../logistics/nearby/TonightsCity';
import type { DaySheetServices, DaySheetUser } from '../daySheetServices';
import { ScheduleSection } from '../schedule/ScheduleSection';
import type { SelectableUser } from '../visibility/VisibilitySelector';
import type { Day } from './tourDays';

export type DaySheetSectionKey =
  | 'schedule'
  | 'notes'
  | 'travel_info'
  | 'attachments'
  | 'day_map'
  | 'tonights_city'
  | 'venue_details'
  | 'hotels'
  | 'contacts'
  | 'guest_list';

export type NarrowTab = 'schedule' | 'notes_files' | 'venue' | 'hotels_travel' | 'contacts_guests' | 'map';

// What every section may read: the day, its tour and the people who see it.
export interface DaySheetContext {
  services: DaySheetServices;
  tour: TourRecord;
  tourId: string;
  day: Day;
  days: Day[];
  lightMode: boolean;
  currentUser: DaySheetUser;
  allUsers: SelectableUser[];
  userPermission: string | null;
  timeZone: string | null;
  /** Narrow screens only: the schedule's chosen layout. */
  narrowScheduleView?: 'comfort' | 'compact';
}

export interface DaySheetSection {
  key: DaySheetSectionKey;
  title: string;
  column: 1 | 2 | 3;
  narrowTab: NarrowTab;
  // The section draws its own card (title and frame) instead of the page's folding card.
  ownCard?: boolean;
  render: (context: DaySheetContext) => ReactNode;
}

export const DAY_SHEET_SECTIONS: readonly DaySheetSection[] = [
  {
    key: 'schedule',
    title: 'Schedule',
    column: 1,
    narrowTab: 'schedule',
    render: (c) => (
      <ScheduleSection
        services={c.services}
        tourId={c.tourId}
        venueId={c.day.id}
        date={c.day.date}
        tourName={String(c.tour.name ?? '')}
        venueName={c.day.name}
        currentUser={c.currentUser}
        allUsers={c.allUsers}
        userPermission={c.userPermission}
        timeZone={c.timeZone}
        narrowLayout={c.narrowScheduleView}
      />
    ),
  },
  {
    key: 'notes',
    title: 'Notes',
    column: 2,
    narrowTab: 'notes_files',
    render: (c) => <TourvaneNotes services={c.services} tourId={c.tourId} venueId={c.day.id} lightMode={c.lightMode} currentUser={c.currentUser} allUsers={c.allUsers} userPermission={c.userPermission} />,
  },
  {
    key: 'travel_info',
    title: 'Travel Info',
    column: 2,
    narrowTab: 'hotels_travel',
    render: (c) => (
      <TravelInfoSection tourId={c.tourId} venueId={c.day.id} date={c.day.date} lightMode={c.lightMode} allUsers={c.allUsers} currentUser={c.currentUser} userPermission={c.userPermission} />
    ),
  },
  {
    key: 'attachments',
    title: 'Attachments',
    column: 2,
    narrowTab: 'notes_files',
    render: (c) => <AttachmentsSection services={c.services} tourId={c.tourId} venueId={c.day.id} lightMode={c.lightMode} currentUser={c.currentUser} allUsers={c.allUsers} userPermission={c.userPermission} day={c.day} />,
  },
  {
    key: 'venue_details',
    title: 'Venue Details',
    column: 3,
    narrowTab: 'venue',
    render: (c) => <VenueDetailsSection services={c.services} tourId={c.tourId} venueId={c.day.id} lightMode={c.lightMode} currentUser={c.currentUser} allUsers={c.allUsers} userPermission={c.userPermission} day={c.day} days={c.days} />,
  },
  {
    key: 'hotels',
    title: 'Hotels',
    column: 3,
    narrowTab: 'hotels_travel',
    render: (c) => (
      <AccommodationSection
        tour={c.tour}
        tourId={c.tourId}
        venueId={c.day.id}
        lightMode={c.lightMode}
        venues={c.days as unknown as ShowDateRecord[]}
        currentUser={c.currentUser}
        allUsers={c.allUsers}
        userPermission={c.userPermission}
        currentVenueDate={c.day.date}
      />
    ),
  },
  {
    key: 'contacts',
    title: 'Key Contacts',
    column: 3,
    narrowTab: 'contacts_guests',
    render: (c) => <ContactsSection services={c.services} tourId={c.tourId} venueId={c.day.id} lightMode={c.lightMode} currentUser={c.currentUser} allUsers={c.allUsers} userPermission={c.userPermission} />,
  },
  {
    key: 'guest_list',
    title: 'Guest List',
    column: 3,
    narrowTab: 'contacts_guests',
    ownCard: true,
    render: (c) => <GuestListSection services={c.services} tourId={c.tourId} venueId={c.day.id} lightMode={c.lightMode} currentUser={c.currentUser} allUsers={c.allUsers} userPermission={c.userPermission} tourName={String(c.tour.name ?? '')} dayName={c.day.name} dayDate={c.day.date} />,
  },
  { key: 'day_map', title: 'Day Map', column: 2, narrowTab: 'map', render: (c) => <DaySheetDayMap tourId={c.tourId} day={c.day} lightMode={c.lightMode} /> },
  { key: 'tonights_city', title: 'Nearby', column: 2, narrowTab: 'map', render: (c) => <TonightsCity venueId={c.day.id} userEmail={c.currentUser.email} lightMode={c.lightMode} /> },
];
