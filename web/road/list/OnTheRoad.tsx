// The road module's tour list ("/on-the-road"): one card per artist, then the artist's current and previous
// tours, each opening its road dashboard; a diagnostics box and "System Status" below.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { ArrowLeft, MapPin, Plus, Trash2 } from 'lucide-react';
import { useEffect, useState } from 'react';
import { Link, useSearchParams } from 'react-router';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { formatDateSafe } from '../../foundation/dateUtils';
import { pagePath } from '../../app/navigation/pagePath';
import { Button } from '../../foundation/ui/button';
import { Card, CardContent, CardHeader, CardTitle } from '../../foundation/ui/card';
import { PageCrashBoundary } from '../../foundation/ui/PageCrashBoundary';
import { SpinnerScreen } from '../../foundation/ui/spinner';
import { toast } from '../../foundation/ui/toaster';
import { useTourListServices, type TourListServices, type TourListUser } from '../../tours/list/tourListServices';
import { compareByReferenceNewestFirst, compareToursForList, isPreviousTour } from '../../tours/rules/tourDates';
import type { TourLike } from '../../tours/rules/tourStatus';
import { ModuleTourCreation } from '../../tours/create/ModuleTourCreation';
import { DELETE_ROAD_TOUR_CONFIRMATION } from './deleteRoadTour';
import { deleteTour } from '../../tours/rules/tourOperations';
import { retryInit } from './retryInit';
import { roadTourCreationPorts } from './roadTourCreationPorts';
import { heldArtistKeys } from '../../backend/permissions/heldModules';
import { grantAllowsModule } from '../../backend/permissions/legacyGrants';
import { moduleFormArtists } from '../../tours/create/moduleTourForm';
import { artistCards, mayDeleteRoadTour, roadTours, type RoadViewer } from './roadTours';

const SIGN_IN_LIMIT_MS = 8000;

export default function OnTheRoad() {
  return (
    <PageCrashBoundary page="OnTheRoad">
      <RoadListPage />
    </PageCrashBoundary>
  );
}

function RoadListPage() {
  const services = useTourListServices();
  if (!services) return <SpinnerScreen text="Signing you in..." />;
  return <RoadList services={services} />;
}

function useSignIn(services: TourListServices) {
  const user = useQuery({ queryKey: ['currentUser'], queryFn: () => services.me(), retry: false });
  const [timedOut, setTimedOut] = useState(false);
  useEffect(() => {
    if (user.data) return;
    const timer = setTimeout(() => setTimedOut(true), SIGN_IN_LIMIT_MS);
    return () => clearTimeout(timer);
  }, [user.data]);
  useEffect(() => {
    if (user.isError && navigator.onLine) services.goToLanding();
  }, [user.isError, services]);
  return { user: user.data ?? null, timedOut: timedOut && !user.data, error: user.error };
}

function RoadList({ services }: { services: TourListServices }) {
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const [params] = useSearchParams();
  const [artist, setArtist] = useState<string | null>(params.get('artist'));
  const [creating, setCreating] = useState(false);
  const { user, timedOut } = useSignIn(services);
  const isAdmin = user?.role === 'admin';
  const email = user?.email ?? '';
  const once = { retry: 1, retryDelay: 500, enabled: Boolean(user) };
  const tours = useQuery({ queryKey: ['roadTours'], queryFn: () => services.listTours(), ...once });
  const artists = useQuery({ queryKey: ['roadArtists'], queryFn: () => services.listArtists(), ...once });
  const links = useQuery({ queryKey: ['roadModuleLinks'], queryFn: () => services.listModuleLinks(), ...once });
  const grants = useQuery({ queryKey: ['roadGrants', email], queryFn: () => services.grantsOf(email), ...once, enabled: Boolean(user && !isAdmin && email) });

  if (timedOut) {
    return (
      <section className="flex flex-col items-center gap-3 py-20 text-center">
        <h1 className="text-xl font-semibold text-foreground">Authentication Error</h1>
        <p className="text-sm text-muted-foreground">Authentication timeout after 8 seconds</p>
        <Button onClick={() => window.location.reload()}>Retry</Button>
      </section>
    );
  }
  if (!user) {
    return (
      <section className="flex flex-col items-center gap-2 py-20 text-center">
        <SpinnerScreen text="Signing you in..." />
        <p className="text-sm text-muted-foreground">This should take less than 8 seconds</p>
      </section>
    );
  }

  // A grant held through a membership counts only when the membership holds this module.
  const roadGrants = (grants.data ?? []).filter((g) => !g.held_by || grantAllowsModule(g, 'on_the_road'));
  const viewer: RoadViewer = {
    email,
    admin: isAdmin,
    grantArtistNames: roadGrants.map((g) => String(g.artist_name ?? '')).filter(Boolean),
    editorArtistNames: roadGrants.filter((g) => g.permission_level === 'editor').map((g) => String(g.artist_name ?? '')),
    heldArtistNames: [...heldArtistKeys(roadGrants, 'on_the_road')],
  };
  const roadTourIds = new Set((links.data ?? []).filter((l) => l.module_name === 'on_the_road').map((l) => String(l.tour_id)));
  const visible = roadTours({ tours: tours.data ?? [], artists: artists.data ?? [], roadTourIds }, viewer);
  const cards = artistCards(visible, (artists.data ?? []).map((a) => a.name ?? ''), viewer);
  const loading = tours.isPending || artists.isPending || links.isPending;
  const failure = tours.error ?? artists.error ?? links.error;
  const retryQueries = () => void Promise.all(['roadTours', 'roadArtists', 'roadModuleLinks', 'roadGrants'].map((key) => queryClient.refetchQueries({ queryKey: [key] })));
  const createButton = (label: string) =>
    isAdmin ? (
      <Button onClick={() => setCreating(true)}>
        <Plus className="mr-1 h-4 w-4" aria-hidden /> {label}
      </Button>
    ) : null;
  const removeTour = async (tour: TourLike) => {
    if (!(await confirm(DELETE_ROAD_TOUR_CONFIRMATION))) return;
    try {
      await deleteTour(services.entities, tour.id);
    } catch (error) {
      toast.error(error instanceof Error ? error.message : String(error));
    }
    await Promise.all([queryClient.invalidateQueries({ queryKey: ['tours'] }), queryClient.invalidateQueries({ queryKey: ['roadTours'] })]);
  };
  const diagnostics = {
    initialised: true,
    signInError: null,
    grantsLoaded: isAdmin || grants.isSuccess,
    email,
    role: user.role ?? 'user',
    artist,
    tours: { state: tours.status, count: tours.data?.length ?? 0 },
    artists: { state: artists.status, count: artists.data?.length ?? 0 },
    moduleLinks: { state: links.status, count: links.data?.length ?? 0 },
    renderedAt: new Date().toISOString(),
  };

  return (
    <div className="mx-auto max-w-6xl px-4 py-8">
      <Header user={user} artist={artist} newTour={createButton('New Tour')} />
      {failure ? (
        <Card className="my-6 p-6 text-center">
          <h2 className="text-lg font-semibold text-foreground">Failed to Load Data</h2>
          <p className="text-sm text-red-500">{failure instanceof Error ? failure.message : String(failure)}</p>
          <p className="text-sm text-muted-foreground">You may not have permission to access this data.</p>
        </Card>
      ) : loading ? (
        <p className="py-12 text-center text-muted-foreground">Loading tours...</p>
      ) : artist ? (
        <ArtistTourList
          artist={artist}
          tours={visible.filter((t) => t.artist_name === artist)}
          onBack={() => setArtist(null)}
          onDelete={(tour) => (mayDeleteRoadTour(viewer, tour) ? () => void removeTour(tour) : null)}
          createButton={createButton('Create Tour')}
        />
      ) : cards.length === 0 ? (
        <div className="flex flex-col items-center gap-2 py-16 text-center">
          <h2 className="text-xl font-semibold text-foreground">No On The Road Tours</h2>
          <p className="text-muted-foreground">{isAdmin ? 'Create a tour and enable On The Road to track cash and expenses' : 'No tours available. Contact your admin for access.'}</p>
          {createButton('Create Tour')}
        </div>
      ) : (
        <div className="grid gap-4 sm:grid-cols-2 lg:grid-cols-3" data-testid="road-artist-cards">
          {cards.map((card) => (
            <button key={card.name} type="button" className="text-left" onClick={() => setArtist(card.name)}>
              <Card className="h-full p-5 hover:border-primary">
                <p className="text-lg font-semibold text-foreground">{card.name}</p>
                <p className="text-sm text-muted-foreground">{card.countText}</p>
                {card.count === 0 ? (
                  <p className="mt-2 text-sm text-muted-foreground">No tours yet</p>
                ) : (
                  <ul className="mt-2 text-sm text-foreground">
                    {card.firstTours.map((name, i) => (
                      <li key={i}>{name}</li>
                    ))}
                    {card.more && <li className="text-muted-foreground">{card.more}</li>}
                  </ul>
                )}
              </Card>
            </button>
          ))}
        </div>
      )}
      <div className="mt-10 grid gap-4 md:grid-cols-2">
        {/* Shown to everyone: a member can copy it for whoever supports them. Its text scrolls inside the card. */}
        <Card className="min-w-0">
          <CardHeader className="flex flex-row items-center justify-between">
            <CardTitle className="text-base">Diagnostics</CardTitle>
            <Button
              size="sm"
              variant="secondary"
              onClick={() =>
                void navigator.clipboard
                  ?.writeText(JSON.stringify({ ...diagnostics, copiedAt: new Date().toISOString() }, null, 2))
                  .then(() => toast.success('Diagnostics copied to clipboard'))
              }
            >
              Copy
            </Button>
          </CardHeader>
          <CardContent>
            <pre className="overflow-x-auto text-xs text-muted-foreground">{JSON.stringify(diagnostics, null, 2)}</pre>
          </CardContent>
        </Card>
        <Card>
          <CardHeader>
            <CardTitle className="text-base">System Status</CardTitle>
          </CardHeader>
          <CardContent className="flex flex-wrap gap-2">
            <Button size="sm" variant="secondary" onClick={() => retryInit(queryClient)}>
              Retry Init
            </Button>
            <Button size="sm" variant="secondary" onClick={retryQueries}>
              Retry Queries
            </Button>
          </CardContent>
        </Card>
      </div>
      {isAdmin ? (
        <ModuleTourCreation
          open={creating}
          onOpenChange={setCreating}
          artistNames={moduleFormArtists(artists.data ?? [], viewer)}
          ports={roadTourCreationPorts(services, queryClient, email)}
          module="on_the_road"
          onModulesSaved={() => void queryClient.invalidateQueries({ queryKey: ['roadModuleLinks'] })}
        />
      ) : null}
    </div>
  );
}

function Header({ user, artist, newTour }: { user: TourListUser; artist: string | null; newTour: React.ReactNode }) {
  return (
    <header className="mb-8 flex flex-wrap items-center gap-4">
      <Button asChild variant="ghost" size="sm">
        <Link to="/">
          <ArrowLeft className="h-4 w-4" /> Back to Home
        </Link>
      </Button>
      <div className="flex-1">
        <h1 className="text-2xl font-bold tracking-wide text-foreground">ON THE ROAD</h1>
        <p className="text-sm text-muted-foreground">Cash &amp; Expense Tracker{artist ? ` • ${artist}` : ''}</p>
      </div>
      {user.role === 'admin' && (
        <Button asChild variant="secondary" size="sm">
          <Link to={pagePath('ArtistManagement')}>Artists</Link>
        </Button>
      )}
      {newTour}
    </header>
  );
}

/** A tour's delete action for the user, or null when the user may not delete it. */
type DeleteOf = (tour: TourLike) => (() => void) | null;

function TourCard({ tour, dimmed, onDelete }: { tour: TourLike; dimmed?: boolean; onDelete: (() => void) | null }) {
  return (
    <div className={`relative ${dimmed ? 'opacity-60' : ''}`} data-testid="road-tour-card">
      <Link to={`${pagePath('OnTheRoadDashboard')}?tourId=${encodeURIComponent(tour.id)}`}>
        <Card className="h-full p-5 pr-12 hover:border-primary">
          <p className="font-semibold text-foreground">{tour.name || 'Untitled Tour'}</p>
          <p className="text-sm text-muted-foreground">{tour.artist_name || 'Unknown Artist'}</p>
          <p className="mt-2 flex items-center gap-1 text-sm text-muted-foreground">
            <MapPin className="h-3.5 w-3.5" aria-hidden="true" />
            {formatDateSafe(tour.start_date, 'MMM d')} - {formatDateSafe(tour.end_date, 'MMM d, yyyy')}
          </p>
        </Card>
      </Link>
      {onDelete && (
        <Button
          size="icon"
          variant="ghost"
          className="absolute right-2 top-2 text-muted-foreground hover:text-red-500"
          aria-label={`Delete ${tour.name || 'Untitled Tour'}`}
          title="Delete Tour"
          onClick={onDelete}
        >
          <Trash2 className="h-4 w-4" />
        </Button>
      )}
    </div>
  );
}

interface ArtistTourListProps {
  artist: string;
  tours: TourLike[];
  onBack: () => void;
  onDelete: DeleteOf;
  /** "Create Tour" for those who may create, else nothing. */
  createButton: React.ReactNode;
}

function ArtistTourList({ artist, tours, onBack, onDelete, createButton }: ArtistTourListProps) {
  const now = new Date();
  const current = tours.filter((t) => !isPreviousTour(t, now)).sort(compareToursForList);
  const previous = tours.filter((t) => isPreviousTour(t, now)).sort(compareByReferenceNewestFirst);
  return (
    <div className="space-y-8">
      <Button variant="ghost" size="sm" onClick={onBack}>
        ← Back to Artists
      </Button>
      {tours.length === 0 ? (
        <div className="flex flex-col items-center gap-2 py-12 text-center">
          <h2 className="text-xl font-semibold text-foreground">No Tours for {artist || 'this artist'}</h2>
          <p className="text-muted-foreground">Create a tour to start tracking finances on the road</p>
          {createButton}
        </div>
      ) : (
        <>
          <section>
            <h2 className="mb-3 text-lg font-semibold text-foreground">Current / Upcoming Tours</h2>
            <div className="grid gap-4 sm:grid-cols-2 lg:grid-cols-3">
              {current.map((tour) => (
                <TourCard key={tour.id} tour={tour} onDelete={onDelete(tour)} />
              ))}
            </div>
          </section>
          {previous.length > 0 && (
            <section>
              <h2 className="mb-3 text-lg font-semibold text-foreground">Previous Tours</h2>
              <div className="grid gap-4 sm:grid-cols-2 lg:grid-cols-3">
                {previous.map((tour) => (
                  <TourCard key={tour.id} tour={tour} dimmed onDelete={onDelete(tour)} />
                ))}
              </div>
            </section>
          )}
        </>
      )}
    </div>
  );
}
