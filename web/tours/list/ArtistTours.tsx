import { useQuery, useQueryClient } from '@tanstack/react-query';
import { ArrowLeft, Trash2 } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { Link, Navigate, useSearchParams } from 'react-router';
import { PageLink } from '../../app/layout/PageLink';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { pagePath } from '../../app/navigation/pagePath';
import { useLightMode } from '../../app/theme/useLightMode';
import { Button } from '../../foundation/ui/button';
import { SpinnerScreen } from '../../foundation/ui/spinner';
import { StoredImage, storedImageReference } from '../../app/layout/StoredImage';
import { tileInitial } from '../../foundation/ui/tileGradient';
import { binCount, mergeTiles, toursByTab, toursOfArtist, type ArtistTab, type TourTile } from '../rules/artistTourTabs';
import { deleteTour } from '../rules/tourOperations';
import type { TourLike } from '../rules/tourStatus';
import { artistGradient } from './artistGradient';
import { CreateTourDialog } from '../create/CreateTourDialog';
import { handleCreateTour } from '../create/createTourFlows';
import { countLabel, tileDateRange, tileGradientForStatus, yearWatermark } from './tourDisplay';
import { useTourListServices, type TourListServices, type TourListUser } from './tourListServices';
import { TourStatusControl } from './TourStatusControl';
import { useTourListUser } from './useTourListUser';
import { sameEmail } from '../../foundation/textKeys';

const TAB_LABELS: Record<ArtistTab, string> = { current: 'Current', previous: 'Previous', offers: 'Offers', archived: 'Archived' };
const EMPTY_TABS: Record<ArtistTab, [string, string]> = {
  current: ['No Tours Yet', 'Create your first tour to get started'],
  previous: ['No previous tours', 'Tours that finished more than a week ago will appear here.'],
  offers: ['No offers', 'Tours marked as an offer will appear here.'],
  archived: ['No archived tours', 'Set a tour’s status to Archived to move it here.'],
};
const FRESH_MS = 300_000;
const KEPT_MS = 1_800_000;

/** One artist's tours as tiles, in tabs; without `artist` it goes home. */
export default function ArtistTours() {
  const services = useTourListServices();
  const [params] = useSearchParams();
  const artistName = params.get('artist');
  if (!artistName) return <Navigate to="/" replace />;
  if (!services) return <SpinnerScreen text="Loading tours..." />;
  return <ArtistToursPage services={services} artistName={artistName} />;
}

function ArtistToursPage({ services, artistName }: { services: TourListServices; artistName: string }) {
  const user = useTourListUser(services, 'ArtistTours');
  if (!user) return <SpinnerScreen text="Loading tours..." />;
  return <ArtistToursForUser services={services} user={user} artistName={artistName} />;
}

function useArtistPermissions(services: TourListServices, artistId: string | undefined) {
  const answer = useQuery({
    queryKey: ['artistTourPermissions', artistId],
    enabled: Boolean(artistId),
    queryFn: async () => {
      const id = artistId as string;
      const [mayCreate, mayDelete, mayEdit] = await Promise.all([
        services.canCreateTourForArtist(id),
        services.canDeleteTourForArtist(id),
        services.canEditArtist(id),
      ]);
      return { mayCreate, mayDelete, mayEdit };
    },
  });
  return answer.data ?? { mayCreate: false, mayDelete: false, mayEdit: false };
}

function ArtistToursForUser({
  services,
  user,
  artistName,
}: {
  services: TourListServices;
  user: TourListUser;
  artistName: string;
}) {
  const lightMode = useLightMode();
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const [tab, setTab] = useState<ArtistTab>('current');
  const online = services.canReachNetwork();

  const artists = useQuery({ queryKey: ['artist', artistName], queryFn: () => services.listArtists() });
  const artist = artists.data?.find((candidate) => candidate.name === artistName);
  const { mayCreate, mayDelete, mayEdit } = useArtistPermissions(services, artist?.id);
  const adminAnswer = useQuery({ queryKey: ['checkUserAdminStatus', user.id], queryFn: () => services.checkUserAdminStatus(), enabled: online, retry: false });
  const privileged = services.isPrivilegedUser(user);
  const role = typeof user.role === 'string' ? user.role : '';
  const isAdministrator = adminAnswer.data === true || privileged || role === 'admin';
  const offersVisible =
    role === 'admin' || role === 'developer' || services.isSuperAdmin(user.email) || sameEmail(artist?.owner_email, user.email);

  const tours = useQuery({
    queryKey: ['tours', artistName, online],
    queryFn: async () => toursOfArtist(await services.listTours(), artistName),
    staleTime: FRESH_MS,
    gcTime: KEPT_MS,
    retry: online ? 1 : 0,
    refetchOnMount: online ? 'always' : false,
    refetchOnWindowFocus: online,
  });

  useEffect(() => {
    if (tab === 'archived' && !mayEdit) setTab('current');
  }, [tab, mayEdit]);

  const tabs = useMemo(() => toursByTab(tours.data ?? []), [tours.data]);
  if (tours.isPending) return <SpinnerScreen text="Loading tours..." />;

  const shownTabs: ArtistTab[] = ['current', 'previous', ...(offersVisible ? (['offers'] as const) : []), ...(mayEdit ? (['archived'] as const) : [])];
  const chosen = tabs[tab];
  const tiles = mergeTiles(chosen, tab);
  const inBin = binCount(tours.data ?? []);
  // The artist's owner and admins create its tours; a platform role is not needed for one's own artist.
  const mayCreateHere = mayCreate;
  const refresh = () => queryClient.invalidateQueries({ queryKey: ['tours', artistName] });

  const changeStatus = async (tour: TourLike, status: string) => {
    try {
      await services.updateTour(tour.id, { status });
    } catch (error) {
      console.error('[ArtistTours] Status change failed:', error);
    }
    await refresh();
    await queryClient.invalidateQueries({ queryKey: ['tour', tour.id] });
  };
  const remove = async (tour: TourLike) => {
    const confirmed = await confirm({
      title: 'Delete Tour',
      message: `Are you sure you want to delete "${tour.name ?? ''}"? This action cannot be undone.`,
      confirmText: 'Delete',
      cancelText: 'Cancel',
      destructive: true,
    });
    if (!confirmed) return;
    try {
      await deleteTour(services.entities, tour.id);
    } catch (error) {
      console.error('[ArtistTours] Delete failed:', error);
    }
    await refresh();
  };
  const newTourButton = (
    <CreateTourDialog
      defaultArtist={artistName}
      lightMode={lightMode}
      onCreateTour={(data) =>
        handleCreateTour(
          data,
          { artistName, artistId: artist?.id ?? null, tours: tours.data ?? [] },
          services.creationServices(queryClient, (message) => confirm({ message })),
        )
      }
    />
  );

  return (
    <div className="mx-auto max-w-6xl px-4 py-8">
      <header className="mb-6 flex flex-wrap items-center justify-between gap-4">
        <div className="flex items-center gap-4">
          <Button variant="ghost" size="sm" asChild>
            <PageLink page="Index">
              <ArrowLeft className="h-4 w-4" /> Back to artists
            </PageLink>
          </Button>
          <ArtistBadge name={artistName} logo={storedImageReference(artist?.logo_url)} />
          <div>
            <h1 className="text-2xl font-bold text-foreground">{artistName}</h1>
            <p className="text-sm text-muted-foreground">
              {countLabel(chosen.length)}
              {mayDelete && inBin > 0 ? (
                <>
                  {' · '}
                  <Link to={pagePath('TourBin')} className="text-primary hover:underline">
                    {inBin} in bin
                  </Link>
                </>
              ) : null}
            </p>
          </div>
        </div>
        {mayCreateHere && chosen.length > 0 ? newTourButton : null}
      </header>

      <div role="tablist" aria-label="Tours" className="mb-6 inline-flex flex-wrap gap-1 rounded-xl bg-surface-raised p-1 text-sm">
        {shownTabs.map((name) => (
          <button
            key={name}
            type="button"
            role="tab"
            aria-selected={tab === name}
            onClick={() => setTab(name)}
            className={tab === name ? 'rounded-lg bg-surface px-3 py-1.5 font-medium text-foreground shadow-sm' : 'px-3 py-1.5 text-muted-foreground hover:text-foreground'}
          >
            {TAB_LABELS[name]} ({tabs[name].length})
          </button>
        ))}
      </div>

      {tiles.length === 0 ? (
        <div className="flex flex-col items-center gap-3 py-16 text-center">
          <h2 className="text-xl font-semibold text-foreground">{EMPTY_TABS[tab][0]}</h2>
          <p className="text-muted-foreground">
            {tab === 'current' && !mayCreate ? 'No tours available for this artist' : EMPTY_TABS[tab][1]}
          </p>
          {tab === 'current' && mayCreateHere ? newTourButton : null}
        </div>
      ) : (
        <div className="grid grid-cols-2 gap-4 md:grid-cols-3 lg:grid-cols-4">
          {tiles.map((tile) => (
            <TourTileView
              key={tile.tour.id}
              tile={tile}
              statusEditable={isAdministrator && mayDelete}
              mayDelete={mayDelete}
              onStatusChange={(status) => void changeStatus(tile.tour, status)}
              onDelete={() => void remove(tile.tour)}
            />
          ))}
        </div>
      )}

    </div>
  );
}

function ArtistBadge({ name, logo }: { name: string; logo: string | null }) {
  if (logo) return <StoredImage src={logo} alt="" className="h-14 w-14 rounded-xl object-contain" />;
  return (
    <div className="flex h-14 w-14 items-center justify-center rounded-xl text-2xl font-black text-white" style={{ background: artistGradient(name) }} aria-hidden="true">
      {tileInitial(name)}
    </div>
  );
}

function TourTileView({
  tile,
  statusEditable,
  mayDelete,
  onStatusChange,
  onDelete,
}: {
  tile: TourTile<TourLike>;
  statusEditable: boolean;
  mayDelete: boolean;
  onStatusChange(status: string): void;
  onDelete(): void;
}) {
  const { tour } = tile;
  return (
    <div className="relative aspect-square overflow-hidden rounded-2xl text-white shadow-sm" style={{ background: tileGradientForStatus(tour.status) }} data-testid="tour-tile">
      <Link to={`${pagePath('TourDashboard')}?id=${encodeURIComponent(tour.id)}`} className="absolute inset-0" aria-label={`Open ${tour.name ?? 'tour'}`} />
      <span className="pointer-events-none absolute right-2 bottom-0 text-7xl font-black text-white/20" aria-hidden="true">
        {yearWatermark(tile.start_date)}
      </span>
      <div className="pointer-events-none absolute inset-x-0 bottom-0 p-3">
        <p className="font-semibold drop-shadow">{tour.name}</p>
        <p className="text-xs text-white/90">{tileDateRange(tile.start_date, tile.end_date)}</p>
      </div>
      <div className="absolute left-2 top-2 text-foreground">
        <TourStatusControl tour={tour} editable={statusEditable} onChange={onStatusChange} />
      </div>
      {mayDelete ? (
        <button
          type="button"
          title={`Delete ${tour.name ?? ''}`}
          aria-label={`Delete ${tour.name ?? ''}`}
          onClick={onDelete}
          className="absolute right-2 top-2 flex h-7 w-7 items-center justify-center rounded-full bg-black/50 text-white hover:bg-black/70"
        >
          <Trash2 className="h-4 w-4" />
        </button>
      ) : null}
    </div>
  );
}
