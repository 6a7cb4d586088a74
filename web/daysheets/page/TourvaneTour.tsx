// The day-sheet page: one tour, its list of days and the chosen day's sheet, whose sections come from
// daySheetSections: three columns of folding cards beside the "Tour Dates" list on wide screens, tabs under a
// compact header on narrow ones.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { ArrowLeft, ChevronDown, Palette, Plus } from 'lucide-react';
import { Fragment, useEffect, useRef, useState, type ReactNode } from 'react';
import { Link, useLocation, useSearchParams } from 'react-router';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { PageLink } from '../../app/layout/PageLink';
import { pagePath } from '../../app/navigation/pagePath';
import { Button } from '../../foundation/ui/button';
import { SpinnerScreen } from '../../foundation/ui/spinner';
import { useRecordsRead } from '../../app/sync/useFirstPullPending';
import { DeleteTourButton } from '../../tours/DeleteTourButton';
import { EnableModulesButton } from '../../tours/EnableModulesButton';
import { todayKey } from '../../tours/calendar/calendarDays';
import type { TourLike } from '../../tours/rules/tourStatus';
import { DateCard } from '../DateCard';
import { DayTypeColoursDialog } from '../DayTypeColoursDialog';
import { dayTypeKeyOf } from '../dayTypes';
import { dayCaption } from '../dayTypeOverrides';
import { dayListQuery, useDaySheetServices, type DaySheetServices, type DaySheetUser } from '../daySheetServices';
import { useDayTypeConfig } from '../useDayTypeConfig';
import type { SelectableUser } from '../visibility/VisibilitySelector';
import { AddDatesDialog } from './AddDatesDialog';
import { CollapsibleCard } from './CollapsibleCard';
import { DayHeader } from './DayHeader';
import { TOUR_DATES_KEY, WIDE_COLUMNS, isCollapsed, sectionsInColumn } from './daySheetLayout';
import { DAY_SHEET_SECTIONS, type DaySheetContext, type DaySheetSection } from './daySheetSections';
import { DaySheetSharingControls } from '../share/DaySheetSharingControls';
import { EditShowDateDialog } from './EditShowDateDialog';
import { NarrowDaySheet } from './NarrowDaySheet';
import { listenForPullDown } from './pullToRefresh';
import { useCollapsedCards, useNarrowScreen, useScheduleView } from './useDaySheetLayout';
import { mayEdit } from './tourPermission';
import { readPermission, readTour } from './tourPageReads';
import { dayToChoose, daysOf, deleteDayMessage, newDayRecords, tourIdFrom, type Day } from './tourDays';
import { staysForDay } from '../../logistics/stays/staysForDay';
import { useDayTimeZone } from '../../logistics/timezones';
import { useLightMode } from '../../app/theme/useLightMode';
import type { TourRecord } from '../../store/entityMap';
import { AIDocumentUpload } from '../import/AIDocumentUpload';
import { DaySheetExportButtons } from '../export/DaySheetExportButtons';
import { FleetPill } from '../../logistics/vehicles/FleetPill';

type Row = Record<string, unknown>;

export default function TourvaneTour() {
  const services = useDaySheetServices();
  const user = useQuery({ queryKey: ['currentUser'], queryFn: () => services!.me(), enabled: !!services, retry: 1 });
  useEffect(() => {
    if (user.isError) services?.goToLanding();
  }, [user.isError, services]);
  if (!services || !user.data) return <SpinnerScreen text="Loading..." />;
  return <TourPage services={services} user={user.data} />;
}

function TourPage({ services, user }: { services: DaySheetServices; user: DaySheetUser }) {
  const [params, setParams] = useSearchParams();
  const location = useLocation();
  const tourId = tourIdFrom(params);
  useEffect(() => {
    if (tourId && params.get('tourId') !== tourId) {
      const next = new URLSearchParams(params);
      for (const name of ['tourid', 'tour_id', 'id', 'tour']) next.delete(name);
      next.set('tourId', tourId);
      setParams(next, { replace: true });
    }
  }, [tourId, params, setParams]);
  const queryClient = useQueryClient();
  const tour = useQuery({
    queryKey: ['tour', tourId],
    queryFn: () => readTour(services.records.Tour, tourId!, queryClient.getQueryData<Row | null>(['tour', tourId])),
    enabled: !!tourId,
    staleTime: 300_000,
  });
  const shownPermission = useRef<string | null | undefined>(undefined);
  const permission = useQuery({
    queryKey: ['userPermission', tourId, tour.data?.artist_name, tour.data?.artist_id, user.email, user.id],
    enabled: !!tour.data,
    staleTime: 300_000,
    // A new key for the same tour and user (a refreshed tour row, say) keeps the answer on screen until its own
    // comes: a loading screen in between would take the page, and any dialog open on it, away.
    placeholderData: (previous, previousQuery) => (previousQuery?.queryKey[1] === tourId && previousQuery.queryKey[5] === user.id ? previous : undefined),
    queryFn: () => readPermission(services, tour.data!, user, shownPermission.current),
  });
  shownPermission.current = permission.data;
  if (!tourId) return <Missing deleted={false} />;
  if (tour.isPending || (tour.data && permission.isPending)) return <SpinnerScreen text="Loading tour..." />;
  if (!tour.data || tour.data.status === 'deleted' || tour.data.deleted_at) return <Missing deleted={!!tour.data} />;
  if (permission.data === null && user.role !== 'admin') {
    return (
      <div className="flex flex-col items-center gap-3 py-20 text-center">
        <h1 className="text-xl font-semibold text-foreground">Access Denied</h1>
        <p className="text-muted-foreground">You don't have permission to view Tourvane for this tour.</p>
        <p className="text-muted-foreground">Contact your admin to request access to "{String(tour.data.artist_name ?? '')}".</p>
        <Button asChild variant="secondary">
          <PageLink page="Index">Back to Home</PageLink>
        </Button>
      </div>
    );
  }
  return <DaySheets services={services} user={user} tour={tour.data} permission={permission.data ?? null} query={location.search} />;
}

function Missing({ deleted }: { deleted: boolean }) {
  return (
    <div className="flex flex-col items-center gap-3 py-20 text-center">
      <h1 className="text-xl font-semibold text-foreground">{deleted ? 'Tour Deleted' : 'Tour Not Found'}</h1>
      <p className="text-muted-foreground">{deleted ? 'This tour has been deleted by the owner.' : 'This tour could not be found.'}</p>
      <Button asChild variant="secondary">
        <PageLink page="Tours">Back to Tours</PageLink>
      </Button>
    </div>
  );
}

const countOf = (rows: readonly Row[] | undefined) => rows?.length ?? 0;
/** A count of the day's records, or null while none are known: still loading, or the read failed. */
const countWhenRead = (rows: readonly Row[] | undefined, read: { state: string }) => (read.state === 'ready' || countOf(rows) > 0 ? countOf(rows) : null);

function DaySheets({ services, user, tour, permission, query }: { services: DaySheetServices; user: DaySheetUser; tour: Row; permission: string | null; query: string }) {
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const tourId = String(tour.id);
  const artistId = (tour.artist_id as string | null) ?? null;
  const editor = mayEdit(permission) || user.role === 'admin';
  const tourAdmin = permission === 'admin' || user.role === 'admin';
  const { config, rows: overrideRows } = useDayTypeConfig(artistId);
  const lightMode = useLightMode();
  const days = useQuery({
    queryKey: ['tourDates', tourId],
    queryFn: async () => daysOf(await services.records.TourvaneTourDate.filter({ tour_id: tourId })),
    refetchOnMount: 'always',
    refetchInterval: 15_000,
  });
  const [chosenId, setChosenId] = useState<string | null>(null);
  const applied = useRef(new Set<string>());
  useEffect(() => {
    if (!days.data) return;
    const next = dayToChoose(days.data, query, chosenId, applied.current, todayKey());
    if (next) setChosenId(next.id);
    if (days.data.length === 0) setChosenId(null);
  }, [days.data, query, chosenId]);
  const list = days.data ?? [];
  const day = list.find((entry) => entry.id === chosenId) ?? null;

  const dayId = day?.id ?? '';
  const read = (name: keyof DaySheetServices['records'], key: string, limit: number) => ({ ...dayListQuery(services, name, key, tourId, dayId, limit), refetchInterval: 15_000 });
  const notes = useQuery(read('TourvaneNote', 'tourvaneNotes', 100));
  const contacts = useQuery(read('TourvaneContact', 'tourvaneContacts', 100));
  const venue = useQuery(read('TourvaneVenueDetail', 'tourvaneVenueDetails', 50));
  const travel = useQuery(read('TourvaneTravelInfo', 'tourvaneTravelInfo', 50));
  const guests = useQuery(read('GuestListEntry', 'guestList', 200));
  const schedule = useQuery(read('TourvaneScheduleItem', 'tourvaneSchedule', 100));
  const reads = {
    schedule: useRecordsRead(schedule, 'tourvane_schedule_items'),
    notes: useRecordsRead(notes, 'tourvane_notes'),
    venue: useRecordsRead(venue, 'tourvane_venue_details'),
    contacts: useRecordsRead(contacts, 'tourvane_contacts'),
    travel: useRecordsRead(travel, 'tourvane_travel_info'),
    guests: useRecordsRead(guests, 'guest_list_entries'),
  };
  const tasks = useQuery({
    queryKey: ['dayTasks', tourId, day?.date],
    enabled: !!day?.date,
    staleTime: 30_000,
    queryFn: async () => (await services.records.Task.filter({ tour_id: tourId })).filter((task) => task.due_date === day?.date && !task.completed),
  });
  const tasksDue = countOf(tasks.data);
  const stays = useQuery({ queryKey: ['tourvaneAccommodationAll', tourId], queryFn: () => services.records.TourvaneAccommodation.filter({ tour_id: tourId }, undefined, 200), refetchInterval: 15_000 });
  const staysRead = useRecordsRead(stays, 'accommodations');
  const members = useQuery({
    queryKey: ['artistMemberProfiles', artistId, tour.artist_name],
    enabled: !!artistId,
    staleTime: 300_000,
    queryFn: async () => {
      const rows = (await services.records.ArtistMember.list()).filter((row) => row.artist_id === artistId);
      const profiles = await Promise.all(rows.map((row) => services.records.User.get(String(row.user_id)).catch(() => null)));
      return profiles.filter((profile): profile is Row => !!profile).map((profile) => ({ ...profile, permission_level: (rows.find((row) => row.user_id === profile.id)?.role as string) ?? 'viewer' }) as SelectableUser);
    },
  });
  useEffect(() => {
    const refresh = () => void queryClient.invalidateQueries();
    window.addEventListener('syncComplete', refresh);
    window.addEventListener('offlineDataRefreshed', refresh);
    const stopPulls = listenForPullDown(window, refresh);
    return () => {
      window.removeEventListener('syncComplete', refresh);
      window.removeEventListener('offlineDataRefreshed', refresh);
      stopPulls();
    };
  }, [queryClient]);

  const staysToday = day ? staysForDay((stays.data ?? []) as never, day.id, day.date) : [];
  const lastLeg = [...((travel.data ?? []) as Row[])].sort((a, b) => String(a.departure_time ?? '').localeCompare(String(b.departure_time ?? ''))).pop();
  const zone = useDayTimeZone({
    venue: day ? { city: day.city === 'TBC' ? null : day.city, country: day.country, date: day.date } : null,
    accommodation: (staysToday[0] as { city?: string | null; country?: string | null } | undefined) ?? null,
    travelArrivalTimezone: (lastLeg?.arrival_timezone as string | undefined) ?? null,
  });
  const narrow = useNarrowScreen();
  const [collapsed, toggleCollapsed] = useCollapsedCards();
  const [scheduleView, setScheduleView] = useScheduleView();
  const [adding, setAdding] = useState(false);
  const [redating, setRedating] = useState(false);
  const [colours, setColours] = useState(false);
  const [deleting, setDeleting] = useState<string | null>(null);

  const writeDay = async (changes: Row) => {
    if (!day) return;
    await services.records.TourvaneTourDate.update(day.id, changes);
    await queryClient.invalidateQueries({ queryKey: ['tourDates', tourId] });
    await queryClient.invalidateQueries({ queryKey: ['venue', day.id] });
  };
  const addDates = async (dates: string[]) => {
    await services.records.TourvaneTourDate.bulkCreate(newDayRecords(tourId, dates, tour.home_country as string));
    await queryClient.invalidateQueries({ queryKey: ['tourDates', tourId] });
  };
  const deleteDay = async (target: Day) => {
    const yes = await confirm({ title: 'Delete Date', message: deleteDayMessage(dayCaption(target, config), target.date), confirmText: 'Delete', cancelText: 'Cancel', destructive: true });
    if (!yes) return;
    setDeleting(target.id);
    try {
      await services.records.TourvaneTourDate.delete(target.id);
      const rest = list.filter((entry) => entry.id !== target.id);
      if (target.id === chosenId) setChosenId(rest[0]?.id ?? null);
      await queryClient.invalidateQueries({ queryKey: ['tourDates', tourId] });
    } finally {
      setDeleting(null);
    }
  };

  // Controls other parts of the day sheet bring, one line each. Page controls (Fleet, broadcast) sit beside "Map"
  // in the page header and the narrow header; day controls (Today View) in the day header and the narrow header;
  // export controls in the day header and the narrow "Export" card of "Notes & Files".
  const pageControls: ReactNode[] = [
    <FleetPill key="fleet" tourId={tourId} artistId={artistId} />,
    <DaySheetSharingControls key="sharing" tour={tour} day={day} days={list} permission={permission} user={user} />,
  ];
  const dayControls: ReactNode[] = [];
  const exportControls: ReactNode[] = [<DaySheetExportButtons key="export" services={services} tour={tour} day={day} days={list} user={user} permission={permission} />];
  const mapLink = (
    <Button key="map" variant="secondary" size="sm" asChild>
      <Link to={`${pagePath('TourMap')}?tour=${encodeURIComponent(tourId)}`}>Map</Link>
    </Button>
  );

  const header = (
    <header className="mb-6 flex flex-wrap items-center justify-between gap-3">
      <div className="flex min-w-0 items-center gap-3">
        <Button variant="ghost" size="sm" asChild>
          <Link to={pagePath('Tourvane')}>
            <ArrowLeft className="h-4 w-4" /> Back
          </Link>
        </Button>
        <div className="min-w-0">
          <p className="text-xs uppercase tracking-wide text-muted-foreground [overflow-wrap:anywhere]">{String(tour.artist_name ?? '')}</p>
          <h1 className="text-xl font-bold text-foreground [overflow-wrap:anywhere]">{String(tour.name ?? '')}</h1>
          <p className="text-xs text-muted-foreground">{[tour.start_date, tour.end_date].filter(Boolean).join(' – ')}</p>
        </div>
      </div>
      <div className="flex flex-wrap gap-2">
        {mapLink}
        {pageControls}
        {user.role === 'admin' ? <EnableModulesButton tour={tour as unknown as TourLike} currentModule="tourvane" label="Manage Modules" /> : null}
        {user.role === 'admin' ? <DeleteTourButton tour={tour as unknown as TourLike} currentUser={user} /> : null}
      </div>
    </header>
  );

  if (days.isPending) return <SpinnerScreen text="Loading days..." />;
  const addDialog = <AddDatesDialog open={adding} onOpenChange={setAdding} takenDates={list.map((entry) => entry.date)} onAdd={addDates} />;
  if (list.length === 0) {
    return (
      <div className="mx-auto max-w-6xl px-4 py-8">
        {header}
        <div className="flex flex-col items-center gap-3 py-16 text-center">
          <h2 className="text-xl font-semibold text-foreground">No Dates Yet</h2>
          <p className="text-muted-foreground">Add show dates to start planning your tour's tourvane schedule</p>
          {editor ? (
            <Button onClick={() => setAdding(true)}>
              <Plus className="h-4 w-4" /> Add
            </Button>
          ) : null}
        </div>
        {addDialog}
      </div>
    );
  }

  const counts = [
    [countWhenRead(schedule.data, reads.schedule), 'schedule'],
    [countWhenRead(notes.data, reads.notes), 'notes'],
    [countWhenRead(venue.data, reads.venue), 'venue'],
    [staysRead.state === 'ready' ? staysToday.length : null, 'hotels'],
    [countWhenRead(contacts.data, reads.contacts), 'contacts'],
    [countWhenRead(travel.data, reads.travel), 'travel'],
    [countWhenRead(guests.data, reads.guests), 'guests'],
  ] as const;
  const context: DaySheetContext | null = day
    ? {
        services,
        tour: tour as TourRecord,
        tourId,
        day,
        days: list,
        lightMode,
        currentUser: user,
        allUsers: members.data ?? [],
        userPermission: permission,
        timeZone: zone.iana,
        narrowScheduleView: narrow ? scheduleView : undefined,
      }
    : null;
  const renderSection = (section: DaySheetSection) => {
    if (!context) return null;
    const body = section.render(context);
    if (section.ownCard) return <Fragment key={section.key}>{body}</Fragment>;
    return (
      <CollapsibleCard key={section.key} title={section.title} testId={`${section.key.replace(/_/g, '-')}-section`} collapsed={isCollapsed(collapsed, section.key)} onToggle={() => toggleCollapsed(section.key)}>
        {body}
      </CollapsibleCard>
    );
  };
  const dialogs = (
    <>
      {addDialog}
      {day && redating ? <EditShowDateDialog open onOpenChange={setRedating} tourDate={day} tourId={tourId} sortedVenues={list} services={services} /> : null}
      {artistId ? <DayTypeColoursDialog open={colours} onOpenChange={setColours} artistId={artistId} artistName={String(tour.artist_name ?? '')} currentOverrides={overrideRows} /> : null}
    </>
  );

  if (narrow && day) {
    return (
      <div className="px-3 py-4">
        <NarrowDaySheet
          tourName={String(tour.name ?? '')}
          day={day}
          days={list}
          config={config}
          editor={editor}
          venueAddress={String((venue.data as Row[] | undefined)?.[0]?.address ?? '')}
          onChoose={setChosenId}
          onRedate={() => setRedating(true)}
          controls={[...dayControls, mapLink, ...pageControls]}
          exportControls={exportControls}
          scheduleView={scheduleView}
          onScheduleView={setScheduleView}
          sections={DAY_SHEET_SECTIONS}
          renderSection={renderSection}
        />
        {dialogs}
      </div>
    );
  }

  const datesCollapsed = isCollapsed(collapsed, TOUR_DATES_KEY);
  return (
    <div className="mx-auto max-w-[1600px] px-4 py-8">
      {header}
      <div className={datesCollapsed ? 'grid gap-6 lg:grid-cols-[1fr_auto]' : 'grid gap-6 lg:grid-cols-[1fr_260px]'}>
        <div className="min-w-0 space-y-6">
          {day ? (
            <DayHeader
              day={day}
              days={list}
              config={config}
              editor={editor}
              zoneAbbreviation={zone.abbr}
              counts={counts}
              tasksDue={tasksDue}
              controls={[...dayControls, ...exportControls]}
              onChoose={setChosenId}
              onRedate={() => setRedating(true)}
              onWrite={writeDay}
            />
          ) : null}
          {day && editor ? <AIDocumentUpload tourId={tourId} venueId={day.id} lightMode={lightMode} userId={user.id} permission={permission} /> : null}
          {/* Three columns only where each is wide enough for addresses, e-mails and times; two at 1280 px. */}
          {day ? (
            <div data-testid="day-columns" className="grid items-start gap-4 xl:grid-cols-2 2xl:grid-cols-3">
              {WIDE_COLUMNS.map((column) => (
                <div key={column} data-testid={`day-column-${column}`} className="min-w-0 space-y-4">
                  {sectionsInColumn(DAY_SHEET_SECTIONS, column).map(renderSection)}
                </div>
              ))}
            </div>
          ) : null}
        </div>
        <aside data-testid="tour-dates" aria-label="Tour Dates" data-collapsed={datesCollapsed} className="space-y-3">
          <div className="flex items-center justify-between gap-2">
            <h2 className="font-semibold text-foreground">
              <button type="button" aria-expanded={!datesCollapsed} className="flex items-center gap-1" onClick={() => toggleCollapsed(TOUR_DATES_KEY)}>
                Tour Dates
                <ChevronDown className={datesCollapsed ? 'h-4 w-4 -rotate-90 text-muted-foreground' : 'h-4 w-4 text-muted-foreground'} aria-hidden="true" />
              </button>
            </h2>
            {datesCollapsed ? null : (
              <div className="flex gap-1">
                {tourAdmin && artistId ? (
                  <Button variant="ghost" size="sm" title="Day type colours" aria-label="Day type colours" onClick={() => setColours(true)}>
                    <Palette className="h-4 w-4" />
                  </Button>
                ) : null}
                {editor ? (
                  <Button variant="secondary" size="sm" onClick={() => setAdding(true)}>
                    <Plus className="h-4 w-4" /> Add
                  </Button>
                ) : null}
              </div>
            )}
          </div>
          {datesCollapsed ? null : (
            <div className="space-y-2">
              {list.map((entry) => (
                <DateCard
                  key={entry.id}
                  venue={entry}
                  selected={entry.id === chosenId}
                  onClick={() => setChosenId(entry.id)}
                  canDelete={editor}
                  deleting={deleting === entry.id}
                  onDelete={() => void deleteDay(entry)}
                  config={config[dayTypeKeyOf(entry.day_type)]}
                  caption={dayCaption(entry, config)}
                />
              ))}
            </div>
          )}
        </aside>
      </div>
      {dialogs}
    </div>
  );
}
