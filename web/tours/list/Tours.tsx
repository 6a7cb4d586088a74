import { useQuery, useQueryClient } from '@tanstack/react-query';
import { ArrowLeft, Lock } from 'lucide-react';
import { useMemo, useState } from 'react';
import { useSearchParams } from 'react-router';
import { heldArtistKeys } from '../../backend/permissions/heldModules';
import { grantAllowsModule } from '../../backend/permissions/legacyGrants';
import { PageLink } from '../../app/layout/PageLink';
import { useLightMode } from '../../app/theme/useLightMode';
import { Button } from '../../foundation/ui/button';
import { Logo } from '../../foundation/ui/logo';
import { SpinnerScreen } from '../../foundation/ui/spinner';
import { Tabs, TabsContent, TabsList, TabsTrigger } from '../../foundation/ui/tabs';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { CreateTourDialog } from '../create/CreateTourDialog';
import { createTour } from '../create/createTourFlows';
import { EnableModulesButton } from '../EnableModulesButton';
import { TourBudgetCard } from '../TourBudgetCard';
import { EnableModulesModal } from '../../teams/EnableModulesModal';
import { compareByReferenceNewestFirst, isPreviousTour } from '../rules/tourDates';
import type { TourLike } from '../rules/tourStatus';
import { groupToursByArtist, toursForToursPage } from '../rules/toursPageList';
import { countLabel, statusDotColour } from './tourDisplay';
import { useTourListServices, type TourListServices, type TourListUser } from './tourListServices';
import { useTourListUser } from './useTourListUser';

/** The budgeting module's tour list: artists, then one artist's current and previous tours. */
export default function Tours() {
  const services = useTourListServices();
  if (!services) return <SpinnerScreen text="Loading tours..." />;
  return <ToursPage services={services} />;
}

function ToursPage({ services }: { services: TourListServices }) {
  const user = useTourListUser(services, 'Tours');
  if (!user) return <SpinnerScreen text="Loading tours..." />;
  return <ToursForUser services={services} user={user} />;
}

function ToursForUser({ services, user }: { services: TourListServices; user: TourListUser }) {
  const lightMode = useLightMode();
  const queryClient = useQueryClient();
  const [params, setParams] = useSearchParams();
  const selected = params.get('artist');
  const { confirm } = useConfirm();
  const [created, setCreated] = useState<{ id: string; name: string } | null>(null);
  const privileged = services.isPrivilegedUser(user);
  const admin = user.role === 'admin';
  const email = user.email ?? '';

  const tours = useQuery({ queryKey: ['tours'], queryFn: () => services.listTours() });
  const artists = useQuery({ queryKey: ['artists'], queryFn: () => services.listArtists() });
  const links = useQuery({ queryKey: ['tourModuleLinks'], queryFn: () => services.listModuleLinks() });
  const grants = useQuery({ queryKey: ['artistGrants', email], queryFn: () => services.grantsOf(email), enabled: !privileged && !admin });
  const memberships = useQuery({ queryKey: ['myTourMemberships', user.id], queryFn: () => services.membershipsOf(user.id) });

  const listed = useMemo(() => {
    if (!tours.data) return [];
    return toursForToursPage(
      {
        tours: tours.data,
        artists: artists.data ?? [],
        budgetingTourIds: new Set((links.data ?? []).filter((link) => link.module_name === 'budgeting').map((link) => String(link.tour_id))),
      },
      {
        email: user.email ?? null,
        id: user.id,
        privileged,
        admin,
        // A grant held through a membership counts only when the membership holds budgeting.
        grantArtistNames: (grants.data ?? []).filter((grant) => !grant.held_by || grantAllowsModule(grant, 'budgeting')).map((grant) => String(grant.artist_name ?? '')),
        memberTourIds: new Set((memberships.data ?? []).map((member) => String(member.tour_id))),
        heldArtistNames: [...heldArtistKeys(grants.data ?? [], 'budgeting')],
      },
    );
  }, [tours.data, artists.data, links.data, grants.data, memberships.data, user, privileged, admin]);

  if (!privileged && !admin) {
    if (grants.isError) return <NoArtistsAssigned />;
    if (grants.isPending) return <SpinnerScreen text="Loading tours..." />;
    if (!grants.data.some((grant) => grantAllowsModule(grant, 'budgeting'))) return <NoBudgetingAccess />;
  }
  if (tours.isPending) return <SpinnerScreen text="Loading tours..." />;

  const groups = groupToursByArtist(listed);
  const group = selected === null ? null : (groups.find((entry) => entry.artistName === selected) ?? { artistName: selected, tours: [] });
  const mayManage = privileged || admin;
  const changeStatus = async (tour: TourLike, status: string) => {
    try {
      await services.updateTour(tour.id, { status });
    } catch (error) {
      console.error('[Tours] Status change failed:', error);
    }
    await queryClient.invalidateQueries({ queryKey: ['tours'] });
    await queryClient.invalidateQueries({ queryKey: ['tour', tour.id] });
  };
  const selectArtist = (name: string | null) => setParams(name === null ? {} : { artist: name });

  return (
    <div className="mx-auto max-w-6xl px-4 py-8">
      <header className="mb-8 flex flex-wrap items-center justify-between gap-4">
        <div className="flex min-w-0 flex-wrap items-center gap-4">
          <Button variant="ghost" size="sm" asChild>
            <PageLink page="Index">
              <ArrowLeft className="h-4 w-4" /> Back to Home
            </PageLink>
          </Button>
          <Logo className="h-10 w-10" />
          <div>
            <h1 className="text-2xl font-bold text-foreground">Tourvane Budgeting</h1>
            <p className="text-sm text-muted-foreground">{group ? `${group.artistName} Tours` : 'Select an artist to view their tours'}</p>
          </div>
        </div>
        <div className="flex flex-wrap gap-2">
          <HeaderLink page="ArtistManagement" label="Artists" />
          {services.isSuperAdmin(user.email) ? <HeaderLink page="UserManagement" label="Users" /> : null}
          {mayManage ? <HeaderLink page="TourBin" label="Bin" /> : null}
          {mayManage ? (
            <CreateTourDialog
              defaultArtist={group?.artistName ?? null}
              lightMode={lightMode}
              onCreateTour={async (data) => {
                const tour = await createTour(data, services.creationServices(queryClient, (message) => confirm({ message })));
                setCreated({ id: tour.id, name: String(tour.name ?? data.name) });
                return tour;
              }}
            />
          ) : null}
        </div>
      </header>

      {group ? (
        <ArtistTourTabs
          tours={group.tours}
          artistName={group.artistName}
          isAdmin={admin}
          onBack={() => selectArtist(null)}
          onStatusChange={(tour, status) => void changeStatus(tour, status)}
          lightMode={lightMode}
        />
      ) : groups.length === 0 ? (
        <EmptyState
          title="No Budgeting Tours Yet"
          text={mayManage ? 'Create your first tour to start budgeting and financial planning' : 'No tours available. Contact your admin to get started.'}
        />
      ) : (
        <div className="grid gap-4 sm:grid-cols-2 lg:grid-cols-3">
          {groups.map((entry) => (
            <button
              key={entry.artistName}
              type="button"
              data-testid="artist-card"
              onClick={() => selectArtist(entry.artistName)}
              className="rounded-2xl border border-border bg-surface p-5 text-left transition-colors hover:bg-surface-raised"
            >
              <h2 className="text-lg font-semibold text-foreground">{entry.artistName}</h2>
              <p className="mb-3 text-sm text-muted-foreground">{countLabel(entry.tours.length)}</p>
              <ul className="space-y-1 text-sm text-foreground">
                {entry.tours.slice(0, 3).map((tour) => (
                  <li key={tour.id} className="flex items-center gap-2">
                    <span className="h-2 w-2 shrink-0 rounded-full" style={{ background: statusDotColour(tour.status) }} />
                    <span className="truncate">{tour.name}</span>
                  </li>
                ))}
              </ul>
              {entry.tours.length > 3 ? <p className="mt-1 text-xs text-muted-foreground">+{entry.tours.length - 3} more</p> : null}
            </button>
          ))}
        </div>
      )}

      {created ? (
        <EnableModulesModal
          open
          onOpenChange={(open) => !open && setCreated(null)}
          tourId={created.id}
          tourName={created.name}
          currentModule="budgeting"
          lightMode={lightMode}
          onSuccess={() => void queryClient.invalidateQueries({ queryKey: ['tourModuleLinks'] })}
        />
      ) : null}
    </div>
  );
}

function ArtistTourTabs({
  tours,
  artistName,
  isAdmin,
  onBack,
  onStatusChange,
  lightMode,
}: {
  tours: TourLike[];
  artistName: string;
  isAdmin: boolean;
  onBack(): void;
  onStatusChange(tour: TourLike, status: string): void;
  lightMode: boolean;
}) {
  const now = new Date();
  const current = tours.filter((tour) => !isPreviousTour(tour, now));
  const previous = tours.filter((tour) => isPreviousTour(tour, now)).sort(compareByReferenceNewestFirst);
  const card = (tour: TourLike, dimmed: boolean) => (
    <TourBudgetCard
      key={tour.id}
      tour={tour}
      isAdmin={isAdmin}
      dimmed={dimmed}
      onStatusChange={(status) => onStatusChange(tour, status)}
      moduleButton={<EnableModulesButton tour={tour} currentModule="budgeting" lightMode={lightMode} />}
    />
  );
  return (
    <div>
      <Button variant="ghost" size="sm" onClick={onBack} className="mb-4">
        ← Back to Artists
      </Button>
      {tours.length === 0 ? (
        <EmptyState title={`No Tours for ${artistName}`} text="Create a tour to start budgeting and planning" />
      ) : (
        <Tabs defaultValue="current">
          <TabsList>
            <TabsTrigger value="current">Current ({current.length})</TabsTrigger>
            <TabsTrigger value="previous">Previous ({previous.length})</TabsTrigger>
          </TabsList>
          <TabsContent value="current" className="mt-4">
            {current.length ? <div className="grid gap-4 sm:grid-cols-2 lg:grid-cols-3">{current.map((tour) => card(tour, false))}</div> : <p className="text-muted-foreground">No current or upcoming tours.</p>}
          </TabsContent>
          <TabsContent value="previous" className="mt-4">
            {previous.length ? <div className="grid gap-4 sm:grid-cols-2 lg:grid-cols-3">{previous.map((tour) => card(tour, true))}</div> : <p className="text-muted-foreground">No previous tours yet.</p>}
          </TabsContent>
        </Tabs>
      )}
    </div>
  );
}

function HeaderLink({ page, label }: { page: string; label: string }) {
  return (
    <Button variant="secondary" size="sm" asChild>
      <PageLink page={page}>{label}</PageLink>
    </Button>
  );
}

function EmptyState({ title, text }: { title: string; text: string }) {
  return (
    <div className="flex flex-col items-center gap-3 py-16 text-center">
      <Logo className="h-16 w-16" />
      <h2 className="text-xl font-semibold text-foreground">{title}</h2>
      <p className="max-w-md text-muted-foreground">{text}</p>
    </div>
  );
}

function NoBudgetingAccess() {
  return (
    <div className="flex flex-col items-center gap-4 py-20 text-center">
      <Lock className="h-12 w-12 text-muted-foreground" aria-hidden="true" />
      <h1 className="text-xl font-semibold text-foreground">Budgeting is not available to you</h1>
      <p className="max-w-md text-muted-foreground">None of your artists gives you the budgeting module.</p>
      <Button variant="secondary" asChild>
        <PageLink page="Index">Back to Home</PageLink>
      </Button>
    </div>
  );
}

function NoArtistsAssigned() {
  return (
    <div className="flex flex-col items-center gap-4 py-20 text-center">
      <h1 className="text-xl font-semibold text-foreground">No Artists Assigned</h1>
      <p className="max-w-md text-muted-foreground">You don't have access to any artists yet. Please contact your administrator to be assigned to an artist.</p>
      <Button asChild>
        <PageLink page="ContactAdmin">Contact Admin</PageLink>
      </Button>
    </div>
  );
}
