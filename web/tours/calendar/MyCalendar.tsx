// The home page's calendar: every planned day of the user's artists' tours plus the user's personal events,
// as a month grid or a list, with filters, a spreadsheet export and a private feed for calendar apps.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { addMonths, startOfMonth } from 'date-fns';
import { ChevronLeft, ChevronRight, Download, Pin, Rss, Search, X } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { cn } from '../../foundation/ui/cn';
import { Input } from '../../foundation/ui/input';
import { Spinner } from '../../foundation/ui/spinner';
import { useDaySheetServices, type DaySheetServices } from '../../daysheets/daySheetServices';
import { HOME_VIEW_KEY } from '../../home/homeView';
import { ARTIST_STYLES } from './artistPalette';
import { CalendarExportDialog } from './CalendarExportDialog';
import { CalendarListView } from './CalendarListView';
import { CalendarMonthGrid, type DayPersonalEvent } from './CalendarMonthGrid';
import { CalendarSubscribeDialog } from './CalendarSubscribeDialog';
import { monthNavigation, personalEventDays } from './calendarDays';
import {
  ARTIST_COLOUR_PICKER_ORDER,
  DAY_TYPE_FILTERS,
  artistColours,
  calendarEntries,
  filterEntries,
  type CalendarArtist,
  type CalendarEntry,
  type CalendarShowDate,
  type CalendarTour,
} from './calendarEntries';
import {
  ARTIST_COLOURS_KEY,
  HIDDEN_ARTISTS_KEY,
  PIN_KEY,
  VIEW_MODE_KEY,
  storedArtistColours,
  storedHiddenArtists,
  storedPin,
  storedViewMode,
  write,
} from './calendarStorage';
import { PersonalEventDialog } from './PersonalEventDialog';

export interface MyCalendarProps {
  artists: CalendarArtist[];
  lightMode?: boolean;
}

export function MyCalendar(props: MyCalendarProps) {
  const services = useDaySheetServices();
  if (!services) return <Spinner className="mx-auto my-10 h-6 w-6" />;
  return <Calendar services={services} {...props} />;
}

function Calendar({ services, artists }: MyCalendarProps & { services: DaySheetServices }) {
  const queryClient = useQueryClient();
  const [month, setMonth] = useState(() => startOfMonth(new Date()));
  const [mode, setMode] = useState(storedViewMode);
  const [pinned, setPinned] = useState(storedPin);
  const [hidden, setHidden] = useState(storedHiddenArtists);
  const [chosenColours, setChosenColours] = useState(storedArtistColours);
  const [picking, setPicking] = useState<string | null>(null);
  const [search, setSearch] = useState('');
  const [dayTypes, setDayTypes] = useState<string[]>([]);
  const [eventDialog, setEventDialog] = useState<{ event: Record<string, unknown> | null; day: string | null } | null>(null);
  const [exporting, setExporting] = useState(false);
  const [subscribing, setSubscribing] = useState(false);

  const artistIds = artists.map((artist) => artist.id).sort().join(',');
  const user = useQuery({ queryKey: ['currentUser'], queryFn: () => services.me() });
  const entries = useQuery({
    queryKey: ['myCalendar', artistIds],
    staleTime: 60_000,
    queryFn: async (): Promise<CalendarEntry[]> => {
      const tours = (await services.records.Tour.list()) as unknown as CalendarTour[];
      const dates = (await services.records.TourvaneTourDate.list()) as unknown as CalendarShowDate[];
      return calendarEntries(tours, dates, artists);
    },
  });
  const personal = useQuery({
    queryKey: ['personalEvents', user.data?.id],
    staleTime: 30_000,
    enabled: !!user.data?.id,
    queryFn: () => services.records.PersonalEvent.list(),
  });

  useEffect(() => {
    const refresh = () => {
      void queryClient.invalidateQueries({ queryKey: ['myCalendar'] });
      void queryClient.invalidateQueries({ queryKey: ['personalEvents'] });
    };
    window.addEventListener('syncComplete', refresh);
    window.addEventListener('offlineDataRefreshed', refresh);
    return () => {
      window.removeEventListener('syncComplete', refresh);
      window.removeEventListener('offlineDataRefreshed', refresh);
    };
  }, [queryClient]);

  const colours = useMemo(() => artistColours(artists, chosenColours), [artists, chosenColours]);
  const shown = useMemo(() => filterEntries(entries.data ?? [], { hiddenArtistIds: hidden, dayTypes, search }), [entries.data, hidden, dayTypes, search]);
  const entriesByDay = useMemo(() => {
    const map = new Map<string, CalendarEntry[]>();
    for (const entry of shown) map.set(entry.date, [...(map.get(entry.date) ?? []), entry]);
    return map;
  }, [shown]);
  const eventsByDay = useMemo(() => {
    const map = new Map<string, DayPersonalEvent[]>();
    for (const record of personal.data ?? []) {
      for (const day of personalEventDays(record as never)) {
        const event: DayPersonalEvent = { id: `${String(record.id)}:${day}`, title: record.title as string, location: record.location as string, color: record.color as string, record };
        map.set(day, [...(map.get(day) ?? []), event]);
      }
    }
    return map;
  }, [personal.data]);

  const navigation = monthNavigation(month);
  const chooseMode = (next: 'month' | 'list') => {
    setMode(next);
    write(VIEW_MODE_KEY, next);
    if (next === 'month') {
      setPinned(false);
      write(PIN_KEY, null);
    }
  };
  const togglePin = () => {
    if (pinned) {
      write(PIN_KEY, null);
      setPinned(false);
      return;
    }
    write(PIN_KEY, '1');
    write(HOME_VIEW_KEY, 'calendar');
    write(VIEW_MODE_KEY, 'list');
    setPinned(true);
  };
  const toggleHidden = (id: string) => {
    const next = hidden.includes(id) ? hidden.filter((item) => item !== id) : [...hidden, id];
    setHidden(next);
    write(HIDDEN_ARTISTS_KEY, JSON.stringify(next));
  };
  const chooseColour = (id: string, key: string) => {
    const next = { ...chosenColours, [id]: key };
    setChosenColours(next);
    write(ARTIST_COLOURS_KEY, JSON.stringify(next));
    setPicking(null);
  };
  const toggleType = (key: string) => setDayTypes((list) => (list.includes(key) ? list.filter((item) => item !== key) : [...list, key]));
  const chipClass = (on: boolean) => cn('rounded-full border px-3 py-1 text-xs font-medium', on ? 'border-primary bg-primary text-primary-foreground' : 'border-border text-foreground hover:bg-surface-raised');

  if (entries.isPending) return <Spinner className="mx-auto my-10 h-6 w-6" />;

  return (
    <div data-testid="my-calendar" className="space-y-4">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <div className="flex items-center gap-2">
          <Button variant="ghost" size="sm" aria-label="Previous month" disabled={!navigation.canGoBack} onClick={() => setMonth((m) => addMonths(m, -1))}>
            <ChevronLeft className="h-4 w-4" />
          </Button>
          <h2 data-testid="calendar-month-name" className="min-w-40 text-center text-lg font-semibold text-foreground">
            {new Intl.DateTimeFormat('en-GB', { month: 'long', year: 'numeric' }).format(month)}
          </h2>
          <Button variant="ghost" size="sm" aria-label="Next month" disabled={!navigation.canGoForward} onClick={() => setMonth((m) => addMonths(m, 1))}>
            <ChevronRight className="h-4 w-4" />
          </Button>
          <Button variant="secondary" size="sm" onClick={() => setMonth(startOfMonth(new Date()))}>
            Today
          </Button>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <Button variant="secondary" size="sm" title="Export calendar as a spreadsheet" onClick={() => setExporting(true)}>
            <Download className="h-4 w-4" /> Export
          </Button>
          <Button variant="secondary" size="sm" title="Subscribe to this calendar in Apple/Google Calendar" onClick={() => setSubscribing(true)}>
            <Rss className="h-4 w-4" /> Subscribe
          </Button>
          <div className="flex overflow-hidden rounded-lg border border-border">
            {(['month', 'list'] as const).map((value) => (
              <button key={value} type="button" onClick={() => chooseMode(value)} className={cn('px-3 py-1.5 text-xs font-medium', mode === value ? 'bg-primary text-primary-foreground' : 'text-foreground')}>
                {value === 'month' ? 'Month' : 'List'}
              </button>
            ))}
          </div>
          {mode === 'list' ? (
            <Button
              variant={pinned ? 'primary' : 'ghost'}
              size="sm"
              aria-label="Pin list view"
              title={pinned ? 'App always opens on this list view — tap to unpin' : 'Pin: always open the app on this list view'}
              onClick={togglePin}
            >
              <Pin className="h-4 w-4" />
            </Button>
          ) : null}
        </div>
      </div>

      <div className="flex flex-wrap items-center gap-2">
        <div className="relative w-64">
          <Search className="absolute left-2.5 top-1/2 h-4 w-4 -translate-y-1/2 text-muted-foreground" aria-hidden="true" />
          <Input className="pl-8 pr-8" placeholder="Search venue, city, artist…" value={search} onChange={(e) => setSearch(e.target.value)} />
          {search ? (
            <button type="button" aria-label="Clear search" className="absolute right-2 top-1/2 -translate-y-1/2 text-muted-foreground" onClick={() => setSearch('')}>
              <X className="h-4 w-4" />
            </button>
          ) : null}
        </div>
        <button type="button" className={chipClass(dayTypes.length === 0)} onClick={() => setDayTypes([])}>
          All
        </button>
        {DAY_TYPE_FILTERS.map((type) => (
          <button key={type.key} type="button" className={chipClass(dayTypes.includes(type.key))} onClick={() => toggleType(type.key)}>
            {type.chip}
          </button>
        ))}
      </div>

      {artists.length > 1 ? (
        <div className="flex flex-wrap gap-2">
          {artists.map((artist) => {
            const style = ARTIST_STYLES[colours[artist.id] ?? 'purple'];
            const off = hidden.includes(artist.id);
            return (
              <span key={artist.id} className="relative inline-flex items-center gap-1.5 rounded-full border border-border px-2.5 py-1 text-xs">
                <button type="button" title="Change colour" aria-label={`Change colour of ${artist.name}`} className={cn('h-3 w-3 rounded-full', style.solid)} onClick={() => setPicking(picking === artist.id ? null : artist.id)} />
                <button type="button" title={off ? 'Show on calendar' : 'Hide from calendar'} className={cn('text-foreground', off && 'line-through opacity-50')} onClick={() => toggleHidden(artist.id)}>
                  {artist.name}
                </button>
                {picking === artist.id ? (
                  <span className="absolute left-0 top-8 z-20 grid grid-cols-8 gap-1.5 rounded-lg border border-border bg-surface p-2 shadow-lg">
                    {ARTIST_COLOUR_PICKER_ORDER.map((key) => (
                      <button
                        key={key}
                        type="button"
                        title={key}
                        className={cn('h-5 w-5 rounded-full', ARTIST_STYLES[key].solid, colours[artist.id] === key && 'ring-2 ring-foreground ring-offset-1 ring-offset-background')}
                        onClick={() => chooseColour(artist.id, key)}
                      />
                    ))}
                  </span>
                ) : null}
              </span>
            );
          })}
        </div>
      ) : null}

      {(entries.data ?? []).length === 0 ? (
        <p className="rounded-2xl border border-border bg-surface p-10 text-center text-sm text-muted-foreground">
          No tour dates yet. Add dates in any artist's Tourvane to see them here.
        </p>
      ) : mode === 'month' ? (
        <CalendarMonthGrid
          month={month}
          entriesByDay={entriesByDay}
          eventsByDay={eventsByDay}
          colours={colours}
          onAddEvent={(day) => setEventDialog({ event: null, day })}
          onOpenEvent={(event) => setEventDialog({ event: event.record, day: null })}
        />
      ) : (
        <CalendarListView month={month} entries={shown} colours={colours} />
      )}

      {user.data ? (
        <PersonalEventDialog
          open={eventDialog !== null}
          onOpenChange={(open) => !open && setEventDialog(null)}
          event={eventDialog?.event ?? null}
          defaultDate={eventDialog?.day ?? null}
          userId={user.data.id}
          services={services}
        />
      ) : null}
      <CalendarExportDialog
        open={exporting}
        onOpenChange={setExporting}
        events={entries.data ?? []}
        artists={artists}
        initialVisibleArtistIds={artists.map((artist) => artist.id).filter((id) => !hidden.includes(id))}
        initialDayTypeFilter={dayTypes}
        saveExcel={services.saveExcel}
      />
      <CalendarSubscribeDialog
        open={subscribing}
        onOpenChange={setSubscribing}
        requestFeedToken={services.requestFeedToken}
        revokeFeedTokens={services.revokeFeedTokens}
        productSiteUrl={services.productSiteUrl}
        openExternal={services.openExternal}
      />
    </div>
  );
}
