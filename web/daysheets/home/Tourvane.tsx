// The day-sheet module's home: the artists a user works for in the module, then one artist's current and
// previous tours, each opening its day sheets.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { format } from 'date-fns';
import { Lock, Plus } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { Link } from 'react-router';
import { pagePath } from '../../app/navigation/pagePath';
import { Button } from '../../foundation/ui/button';
import { cn } from '../../foundation/ui/cn';
import { Logo } from '../../foundation/ui/logo';
import { SpinnerScreen } from '../../foundation/ui/spinner';
import { Tabs, TabsContent, TabsList, TabsTrigger } from '../../foundation/ui/tabs';
import { localDay } from '../../tours/calendar/calendarDays';
import { useDaySheetServices, type DaySheetServices, type DaySheetUser } from '../daySheetServices';
import { ModuleTourCreation } from '../../tours/create/ModuleTourCreation';
import { loadHeldModuleGrants } from '../../backend/permissions/heldModules';
import { daySheetTourCreationPorts } from './daySheetTourCreationPorts';
import { artistChoices, isPreviousModuleTour, listedTours, mayUseModule, statusPillClass, type HomeInputs, type HomeTour, type HomeViewer } from './tourvaneHomeRules';

export default function Tourvane() {
  const services = useDaySheetServices();
  if (!services) return <SpinnerScreen text="Loading tours..." />;
  return <TourvaneSignedIn services={services} />;
}

function TourvaneSignedIn({ services }: { services: DaySheetServices }) {
  const user = useQuery({ queryKey: ['currentUser'], queryFn: () => services.me(), retry: 1 });
  useEffect(() => {
    if (user.isError) services.goToLanding();
  }, [user.isError, services]);
  if (!user.data) return <SpinnerScreen text="Loading tours..." />;
  return <TourvaneHome services={services} user={user.data} />;
}

const fresh = { refetchOnMount: 'always', networkMode: 'offlineFirst' } as const;
type Row = Record<string, unknown>;

function TourvaneHome({ services, user }: { services: DaySheetServices; user: DaySheetUser }) {
  const queryClient = useQueryClient();
  const email = (user.email ?? '').toLowerCase();
  const viewer: HomeViewer = { email, unrestricted: services.isSuperAdmin(email) || user.role === 'developer', admin: user.role === 'admin' };
  const tours = useQuery({ queryKey: ['tours'], queryFn: () => services.records.Tour.list(), ...fresh });
  const artists = useQuery({ queryKey: ['artists'], queryFn: () => services.records.Artist.list(), ...fresh });
  const grants = useQuery({
    queryKey: ['artistPermissions', email],
    queryFn: async () => [
      ...(await services.records.ArtistUserPermission.list()).filter((row) => String(row.user_email ?? '').trim().toLowerCase() === email),
      ...(await loadHeldModuleGrants(services.records, user)),
    ],
    enabled: !viewer.admin,
    ...fresh,
  });
  const links = useQuery({ queryKey: ['tourModuleLinks'], queryFn: () => services.records.TourModuleLink.list(), ...fresh });
  const [artist, setArtist] = useState<string | null>(null);
  const [tab, setTab] = useState('current');
  const [creating, setCreating] = useState(false);

  const inputs: HomeInputs = useMemo(
    () => ({
      tours: (tours.data ?? []) as unknown as HomeTour[],
      artists: (artists.data ?? []) as Row[],
      grants: (grants.data ?? []) as Row[],
      links: (links.data ?? []) as Row[],
    }),
    [tours.data, artists.data, grants.data, links.data],
  );

  if (tours.isPending || (!viewer.admin && grants.isPending)) return <SpinnerScreen text="Loading tours..." />;
  if (!mayUseModule(viewer, inputs.grants)) return <LockedNotice />;

  const choices = artistChoices(inputs, viewer);
  const listed = listedTours(inputs, viewer, artist);
  const now = new Date();
  const current = listed.filter((tour) => !isPreviousModuleTour(tour, now));
  const previous = listed
    .filter((tour) => isPreviousModuleTour(tour, now))
    .sort((a, b) => ((b.end_date || b.start_date || '') < (a.end_date || a.start_date || '') ? -1 : 1));
  const mayCreate = viewer.admin;
  const inPlayCount = (name: string) => inputs.tours.filter((tour) => tour.artist_name === name && !tour.deleted_at && tour.status !== 'archived' && tour.status !== 'deleted').length;
  const artistNames = ((artists.data ?? []) as Row[]).map((row) => String(row.name ?? '')).filter(Boolean).sort();

  let body;
  if (artist === null && choices.length > 0) {
    body = (
      <>
        <p className="mb-6 text-muted-foreground">Select an artist to view tours</p>
        <div className="grid gap-4 sm:grid-cols-2 lg:grid-cols-3">
          {choices.map((name) => {
            const count = inPlayCount(name);
            return (
              <button
                key={name}
                type="button"
                data-testid="tourvane-artist-card"
                onClick={() => setArtist(name)}
                className="rounded-2xl border border-border bg-surface p-5 text-left transition-colors hover:bg-surface-raised"
              >
                <h2 className="text-lg font-semibold text-foreground">{name}</h2>
                <p className="text-sm text-muted-foreground">
                  {count} {count === 1 ? 'tour' : 'tours'}
                </p>
              </button>
            );
          })}
        </div>
      </>
    );
  } else if (listed.length === 0) {
    body = (
      <div className="flex flex-col items-center gap-3 py-16 text-center">
        <Logo className="h-16 w-16 opacity-40" />
        <h2 className="text-xl font-semibold text-foreground">No Tourvane Tours Yet</h2>
        <p className="max-w-md text-muted-foreground">Create your first tour to start adding venues, schedules, and production details.</p>
        {mayCreate ? <Button onClick={() => setCreating(true)}>Create Tour</Button> : null}
      </div>
    );
  } else {
    body = (
      <Tabs value={tab} onValueChange={setTab}>
        <TabsList>
          <TabsTrigger value="current">Current ({current.length})</TabsTrigger>
          <TabsTrigger value="previous">Previous ({previous.length})</TabsTrigger>
        </TabsList>
        <TabsContent value="current" className="mt-4">
          {current.length ? <TourGrid tours={current} faded={false} /> : <p className="text-muted-foreground">No current or upcoming tours.</p>}
        </TabsContent>
        <TabsContent value="previous" className="mt-4">
          {previous.length ? <TourGrid tours={previous} faded /> : <p className="text-muted-foreground">No previous tours yet.</p>}
        </TabsContent>
      </Tabs>
    );
  }

  return (
    <div className="mx-auto max-w-6xl px-4 py-8">
      <header className="mb-6 flex flex-wrap items-center justify-between gap-4">
        <div className="flex items-center gap-4">
          <Logo className="h-10 w-10" />
          <div>
            <h1 className="text-2xl font-bold tracking-wide text-foreground">TOURVANE</h1>
            {artist !== null ? <p className="text-sm text-muted-foreground">{artist}</p> : null}
          </div>
        </div>
        <div className="flex gap-2">
          {artist !== null ? (
            <Button variant="secondary" size="sm" onClick={() => setArtist(null)}>
              Change Artist
            </Button>
          ) : null}
          {artist !== null && mayCreate ? (
            <Button size="sm" onClick={() => setCreating(true)}>
              <Plus className="h-4 w-4" /> New Tour
            </Button>
          ) : null}
        </div>
      </header>
      {body}
      {mayCreate ? (
        <ModuleTourCreation
          open={creating}
          onOpenChange={setCreating}
          artistNames={artistNames}
          ports={daySheetTourCreationPorts(services, user, queryClient)}
          module="tourvane"
          onModulesSaved={() => void queryClient.invalidateQueries({ queryKey: ['tourModuleLinks'] })}
        />
      ) : null}
    </div>
  );
}

const shortDate = (day: string | null | undefined) => {
  const parsed = localDay(day);
  return parsed ? format(parsed, 'd MMM yyyy') : '';
};

function TourGrid({ tours, faded }: { tours: HomeTour[]; faded: boolean }) {
  return (
    <div className="grid gap-4 sm:grid-cols-2 lg:grid-cols-3">
      {tours.map((tour) => (
        <Link
          key={tour.id}
          to={`${pagePath('TourvaneTour')}?id=${encodeURIComponent(tour.id)}`}
          data-testid="tourvane-tour-card"
          className={cn('rounded-2xl border border-border bg-surface p-5 transition-colors hover:bg-surface-raised', faded && 'opacity-60')}
        >
          <div className="flex items-start justify-between gap-3">
            <h3 className="font-semibold text-foreground">{tour.name}</h3>
            <span className={cn('shrink-0 rounded-full px-2 py-0.5 text-xs font-medium', statusPillClass(tour.status))}>{tour.status || 'unknown'}</span>
          </div>
          <p className="mt-2 text-sm text-muted-foreground">{[shortDate(tour.start_date), shortDate(tour.end_date)].filter(Boolean).join(' - ')}</p>
        </Link>
      ))}
    </div>
  );
}

function LockedNotice() {
  return (
    <div data-testid="tourvane-locked" className="flex flex-col items-center gap-4 py-20 text-center">
      <Lock className="h-12 w-12 text-muted-foreground" aria-hidden="true" />
      <h1 className="text-xl font-semibold text-foreground">Tourvane is locked</h1>
      <p className="max-w-md text-muted-foreground">None of your artists gives you the Tourvane module. Ask an admin of your artist for access.</p>
    </div>
  );
}
