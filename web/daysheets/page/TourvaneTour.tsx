// The day-sheet page: one tour, its list of days and the chosen day's sheet: the schedule, the travel legs and
// the hotels, and every other section listed in daySheetSections.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { format } from 'date-fns';
import { ArrowLeft, ChevronLeft, ChevronRight, Palette, Pencil, Plus } from 'lucide-react';
import { Fragment, useEffect, useRef, useState } from 'react';
import { Link, useLocation, useSearchParams } from 'react-router';
import { useConfirm } from '../../app/confirm/useConfirm';
import { PageLink } from '../../app/layout/PageLink';
import { pagePath } from '../../app/navigation/pagePath';
import { Button } from '../../app/ui/button';
import { Input } from '../../app/ui/input';
import { SpinnerScreen } from '../../app/ui/spinner';
import { DeleteTourButton } from '../../tours/DeleteTourButton';
import { EnableModulesButton } from '../../tours/EnableModulesButton';
import { localDay, todayKey } from '../../tours/calendar/calendarDays';
import type { TourLike } from '../../tours/rules/tourStatus';
import { DateCard } from '../DateCard';
import { DayTypeColoursDialog } from '../DayTypeColoursDialog';
import { DAY_TYPES, dayTypeIcon } from '../dayTypes';
import { dayCaption } from '../dayTypeOverrides';
import { useDaySheetServices, type DaySheetServices, type DaySheetUser } from '../daySheetServices';
import { useDayTypeConfig } from '../useDayTypeConfig';
import type { SelectableUser } from '../visibility/VisibilitySelector';
import { AddDatesDialog } from './AddDatesDialog';
import { CityCountryPicker } from './CityCountryPicker';
import { DaySection } from './DaySection';
import { DAY_SHEET_SECTIONS } from './daySheetSections';
import { EditShowDateDialog } from './EditShowDateDialog';
import { mayEdit, resolveTourPermission } from './tourPermission';
import { dayToChoose, daysOf, deleteDayMessage, newDayRecords, tourIdFrom, type Day } from './tourDays';
import { staysForDay } from '../../logistics/stays/staysForDay';
import { useDayTimeZone } from '../../logistics/timezones';
import { useLightMode } from '../../app/theme/useLightMode';
import type { TourRecord } from '../../store/entityMap';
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
  const tour = useQuery({ queryKey: ['tour', tourId], queryFn: () => services.records.Tour.get(tourId!), enabled: !!tourId, staleTime: 300_000 });
  const permission = useQuery({
    queryKey: ['userPermission', tour.data?.artist_name, tour.data?.artist_id, user.email, user.id],
    enabled: !!tour.data,
    staleTime: 300_000,
    queryFn: () =>
      resolveTourPermission(tour.data!, user, {
        grants: () => services.records.ArtistUserPermission.list(),
        artists: () => services.records.Artist.list(),
        memberships: () => services.records.ArtistMember.list(),
        moduleGrants: () => services.records.UserModuleAccess.list(),
        online: services.canReachNetwork(),
      }),
  });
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
  const index = day ? list.indexOf(day) : -1;

  const dayId = day?.id ?? '';
  const read = (name: keyof DaySheetServices['records'], key: string, limit: number) =>
    ({ queryKey: [key, tourId, dayId], queryFn: () => services.records[name].filter({ tour_id: tourId, venue_id: dayId }, undefined, limit), enabled: !!dayId, refetchInterval: 15_000 }) as const;
  const notes = useQuery(read('TourvaneNote', 'tourvaneNotes', 100));
  const contacts = useQuery(read('TourvaneContact', 'tourvaneContacts', 100));
  const venue = useQuery(read('TourvaneVenueDetail', 'tourvaneVenueDetails', 50));
  const travel = useQuery(read('TourvaneTravelInfo', 'tourvaneTravelInfo', 50));
  const guests = useQuery(read('GuestListEntry', 'guestList', 200));
  const schedule = useQuery(read('TourvaneScheduleItem', 'tourvaneSchedule', 100));
  const tasks = useQuery({
    queryKey: ['dayTasks', tourId, day?.date],
    enabled: !!day?.date,
    staleTime: 30_000,
    queryFn: async () => (await services.records.Task.filter({ tour_id: tourId })).filter((task) => task.due_date === day?.date && !task.completed),
  });
  const tasksDue = countOf(tasks.data);
  const stays = useQuery({ queryKey: ['tourvaneAccommodationAll', tourId], queryFn: () => services.records.TourvaneAccommodation.filter({ tour_id: tourId }, undefined, 200), refetchInterval: 15_000 });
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
    return () => {
      window.removeEventListener('syncComplete', refresh);
      window.removeEventListener('offlineDataRefreshed', refresh);
    };
  }, [queryClient]);

  const staysToday = day ? staysForDay((stays.data ?? []) as never, day.id, day.date) : [];
  const lastLeg = [...((travel.data ?? []) as Row[])].sort((a, b) => String(a.departure_time ?? '').localeCompare(String(b.departure_time ?? ''))).pop();
  const zone = useDayTimeZone({
    venue: day ? { city: day.city === 'TBC' ? null : day.city, country: day.country, date: day.date } : null,
    accommodation: (staysToday[0] as { city?: string | null; country?: string | null } | undefined) ?? null,
    travelArrivalTimezone: (lastLeg?.arrival_timezone as string | undefined) ?? null,
  });
  const [adding, setAdding] = useState(false);
  const [redating, setRedating] = useState(false);
  const [colours, setColours] = useState(false);
  const [deleting, setDeleting] = useState<string | null>(null);
  const [title, setTitle] = useState('');
  useEffect(() => setTitle(day?.name ?? ''), [day?.id, day?.name]);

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

  const header = (
    <header className="mb-6 flex flex-wrap items-center justify-between gap-3">
      <div className="flex items-center gap-3">
        <Button variant="ghost" size="sm" asChild>
          <Link to={pagePath('Tourvane')}>
            <ArrowLeft className="h-4 w-4" /> Back
          </Link>
        </Button>
        <div>
          <p className="text-xs uppercase tracking-wide text-muted-foreground">{String(tour.artist_name ?? '')}</p>
          <h1 className="text-xl font-bold text-foreground">{String(tour.name ?? '')}</h1>
          <p className="text-xs text-muted-foreground">{[tour.start_date, tour.end_date].filter(Boolean).join(' – ')}</p>
        </div>
      </div>
      <div className="flex flex-wrap gap-2">
        <Button variant="secondary" size="sm" asChild>
          <Link to={`${pagePath('TourMap')}?tour=${encodeURIComponent(tourId)}`}>Map</Link>
        </Button>
        <FleetPill tourId={tourId} artistId={artistId} />
        {user.role === 'admin' ? <EnableModulesButton tour={tour as unknown as TourLike} currentModule="tourvane" /> : null}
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

  const merged = day ? config[DAY_TYPES.find((type) => type.key === day.day_type)?.key ?? 'show_day'] : config.show_day;
  const Icon = dayTypeIcon(merged.icon);
  const dayDate = day ? localDay(day.date) : null;
  const counts = [
    [countOf(schedule.data), 'schedule'],
    [countOf(notes.data), 'notes'],
    [countOf(venue.data), 'venue'],
    [staysToday.length, 'hotels'],
    [countOf(contacts.data), 'contacts'],
    [countOf(travel.data), 'travel'],
    [countOf(guests.data), 'guests'],
  ] as const;

  return (
    <div className="mx-auto max-w-7xl px-4 py-8">
      {header}
      <div className="grid gap-6 lg:grid-cols-[1fr_260px]">
        <div className="space-y-6">
          {day ? (
            <div className="flex items-center gap-2">
              <Button variant="secondary" size="sm" aria-label="Previous day" className="rounded-full" disabled={index <= 0} onClick={() => setChosenId(list[index - 1].id)}>
                <ChevronLeft className="h-4 w-4" />
              </Button>
              <div data-testid="day-header" className="flex-1 rounded-2xl p-5 text-slate-900" style={{ backgroundImage: merged.gradientHero }}>
                <div className="flex flex-wrap items-center justify-between gap-3">
                  {editor ? (
                    <select aria-label="Day type" className="h-9 rounded-lg border border-black/10 bg-white/70 px-2 text-sm" value={merged.key} onChange={(e) => void writeDay({ day_type: e.target.value })}>
                      {DAY_TYPES.map((type) => (
                        <option key={type.key} value={type.key}>
                          {config[type.key].label}
                        </option>
                      ))}
                    </select>
                  ) : (
                    <span className="rounded-full bg-white/70 px-3 py-1 text-sm font-medium">{merged.label}</span>
                  )}
                </div>
                <div className="mt-3 flex items-center gap-3">
                  <Icon className="h-8 w-8" aria-hidden="true" />
                  <div className="min-w-0 flex-1">
                    <div className="flex items-center gap-2 text-sm font-medium">
                      <span data-testid="day-date">
                        {dayDate ? format(dayDate, 'EEEE d MMMM yyyy') : 'TBC'}
                        {zone.abbr ? ` ${zone.abbr}` : ''}
                      </span>
                      {editor ? (
                        <button type="button" title="Change this show's date" aria-label="Change this show's date" className="rounded p-1 hover:bg-black/10" onClick={() => setRedating(true)}>
                          <Pencil className="h-3.5 w-3.5" />
                        </button>
                      ) : null}
                    </div>
                    {editor ? (
                      <Input
                        aria-label="Day title"
                        className="mt-1 border-black/10 bg-white/60 text-lg font-bold text-slate-900"
                        value={title}
                        onChange={(e) => setTitle(e.target.value)}
                        onKeyDown={(e) => e.key === 'Enter' && (e.target as HTMLInputElement).blur()}
                        onBlur={() => title !== day.name && void writeDay({ name: title, is_custom_day_title: true })}
                      />
                    ) : (
                      <h2 className="text-lg font-bold">{day.day_type === 'show_day' ? day.name : merged.label}</h2>
                    )}
                    {editor ? (
                      <div className="mt-2">
                        <CityCountryPicker key={day.id} city={day.city === 'TBC' ? '' : day.city} country={day.country} onChange={(value) => void writeDay(value as unknown as Row)} />
                      </div>
                    ) : (
                      <p className="text-sm">{[day.city, day.country].filter(Boolean).join(', ')}</p>
                    )}
                  </div>
                </div>
                <div data-testid="day-counts" className="mt-3 flex flex-wrap gap-3 text-xs font-medium">
                  {counts.map(([count, label]) => (
                    <span key={label}>
                      {count} {label}
                    </span>
                  ))}
                  {tasksDue > 0 ? (
                    <button type="button" title="Open to-do list" onClick={() => window.dispatchEvent(new Event('tourvane:openTasks'))}>
                      {tasksDue} to-do{tasksDue === 1 ? '' : 's'} today
                    </button>
                  ) : null}
                </div>
              </div>
              <Button variant="secondary" size="sm" aria-label="Next day" className="rounded-full" disabled={index >= list.length - 1} onClick={() => setChosenId(list[index + 1].id)}>
                <ChevronRight className="h-4 w-4" />
              </Button>
            </div>
          ) : null}
          {day
            ? DAY_SHEET_SECTIONS.map((section) => {
                const body = section.render({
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
                });
                return section.ownCard ? (
                  <Fragment key={section.key}>{body}</Fragment>
                ) : (
                  <DaySection key={section.key} title={section.title} testId={`${section.key.replace(/_/g, '-')}-section`}>
                    {body}
                  </DaySection>
                );
              })
            : null}
        </div>
        <aside className="space-y-3">
          <div className="flex items-center justify-between">
            <h2 className="font-semibold text-foreground">Tour Dates</h2>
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
          </div>
          <div className="space-y-2">
            {list.map((entry) => {
              const entryConfig = config[DAY_TYPES.find((type) => type.key === entry.day_type)?.key ?? 'show_day'];
              return (
                <DateCard
                  key={entry.id}
                  venue={entry}
                  selected={entry.id === chosenId}
                  onClick={() => setChosenId(entry.id)}
                  canDelete={editor}
                  deleting={deleting === entry.id}
                  onDelete={() => void deleteDay(entry)}
                  config={entryConfig}
                  caption={dayCaption(entry, config)}
                />
              );
            })}
          </div>
        </aside>
      </div>
      {addDialog}
      {day && redating ? <EditShowDateDialog open onOpenChange={setRedating} tourDate={day} tourId={tourId} sortedVenues={list} services={services} /> : null}
      {artistId ? <DayTypeColoursDialog open={colours} onOpenChange={setColours} artistId={artistId} artistName={String(tour.artist_name ?? '')} currentOverrides={overrideRows} /> : null}
    </div>
  );
}
