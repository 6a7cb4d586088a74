// A tour's entry page: its name, dates and status, and one tile per module the user may open for it.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { ArrowLeft, Calculator, Check, ClipboardList, FileText, Info, Mic2, Shirt, Truck, X } from 'lucide-react';
import { useEffect, useMemo, useState, type KeyboardEvent } from 'react';
import { Link, useNavigate, useSearchParams } from 'react-router';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { readAdminStatusCache } from '../../home/adminStatusCache';
import { navigateToPage } from '../../app/navigation/navigateToPage';
import { firstParam } from '../../app/navigation/urlParams';
import { pagePath } from '../../app/navigation/pagePath';
import { Button } from '../../foundation/ui/button';
import { Input } from '../../foundation/ui/input';
import { Spinner, SpinnerScreen } from '../../foundation/ui/spinner';
import { invalidateModuleAccessCache, isPrivilegedUser, resolveModuleAccessBatch } from '../../backend/permissions';
import { appClient } from '../../app/wiring/appClient';
import type { TourRecord } from '../../store/entityMap';
import { FIVE_MINUTES, THIRTY_MINUTES, useTour, type TourUser } from '../detail/tourData';
import {
  DASHBOARD_MODULE_KEYS,
  DENSITY_KEY,
  allowedTiles,
  singleTileTarget,
  statusChipClass,
  storedDensity,
  tileAddress,
  type Density,
  type ModuleTile,
} from './dashboardTiles';
import { dashboardDates, outsideRangeMessage, planDateRange } from './dateRange';

const TILE_ICONS = { budgeting: Calculator, advance: ClipboardList, riders: FileText, on_the_road: Truck, merch: Shirt, tourvane: Mic2 } as const;

const readOptions = { staleTime: FIVE_MINUTES, gcTime: THIRTY_MINUTES, retry: () => navigator.onLine } as const;

export default function TourDashboard() {
  const [params] = useSearchParams();
  const tourId = firstParam(params, ['id', 'tourId']);
  const stay = params.get('stay') === 'true';
  const navigate = useNavigate();

  const user = useQuery({
    queryKey: ['dashboardUser'],
    queryFn: async () => {
      try {
        return (await appClient.auth.me()) as TourUser;
      } catch (error) {
        console.error('[TourDashboard] Auth error:', error);
        if (navigator.onLine) navigateToPage('Landing');
        throw error;
      } finally {
        invalidateModuleAccessCache();
      }
    },
    ...readOptions,
    retry: false,
  });
  const tour = useTour(tourId);
  const artistId = tour.data?.artist_id ?? null;
  useQuery({
    queryKey: ['artist', artistId],
    queryFn: async () => (await appClient.entities.Artist.filter({ id: artistId as string }))[0] ?? null,
    enabled: Boolean(artistId),
    ...readOptions,
  });
  const userId = user.data?.id;
  const artistName = tour.data?.artist_name ?? null;
  const access = useQuery({
    queryKey: ['modulePermissions', userId, artistName, tourId],
    queryFn: () => resolveModuleAccessBatch(userId as string, artistName, tourId, DASHBOARD_MODULE_KEYS),
    enabled: Boolean(userId && tour.data),
    ...readOptions,
  });

  const tiles = useMemo(() => allowedTiles(access.data ?? {}), [access.data]);
  const target = access.data && tour.data ? singleTileTarget(tiles, stay) : null;
  useEffect(() => {
    if (target && tour.data) navigate(tileAddress(target, tour.data), { replace: true });
  }, [target, tour.data, navigate]);

  if (!tourId || !user.data || tour.isPending) return <SpinnerScreen text="Loading tour..." />;
  if (!tour.data) {
    return (
      <section className="mx-auto max-w-md px-4 py-24 text-center">
        <h1 className="text-xl font-semibold">Tour not found</h1>
      </section>
    );
  }
  const isAdmin = isPrivilegedUser(user.data) || user.data.role === 'admin' || readAdminStatusCache(Date.now()) === true;
  return <Dashboard tour={tour.data} isAdmin={isAdmin} tiles={tiles} />;
}

function Dashboard({ tour, isAdmin, tiles }: { tour: TourRecord; isAdmin: boolean; tiles: ModuleTile[] }) {
  const [density, setDensity] = useState<Density>(() => storedDensity());
  const chooseDensity = (value: Density) => {
    setDensity(value);
    try {
      localStorage.setItem(DENSITY_KEY, value);
    } catch {
      // Kept for this visit only.
    }
  };
  const artist = tour.artist_name ?? '';
  const grid = density === 'comfort' ? 'grid-cols-2 md:grid-cols-3 lg:grid-cols-3' : 'grid-cols-2 md:grid-cols-3 lg:grid-cols-6';

  return (
    <section className="mx-auto w-full max-w-6xl px-4 py-6">
      <Link to={`${pagePath('ArtistTours')}?artist=${encodeURIComponent(artist)}`} className="inline-flex items-center gap-1 text-sm text-muted-foreground hover:text-foreground">
        <ArrowLeft className="h-4 w-4" /> Back to tours
      </Link>
      <header className="mt-4 flex flex-wrap items-start justify-between gap-4">
        <div className="min-w-0">
          <TourName tour={tour} editable={isAdmin} />
          <p className="text-sm text-muted-foreground">{artist}</p>
          <TourDates tour={tour} editable={isAdmin} />
        </div>
        <div className="flex items-center gap-2">
          <Button size="sm" variant="outline" asChild>
            <Link to={`${pagePath('TourDetail')}?id=${encodeURIComponent(tour.id)}`}>
              <Info className="h-4 w-4" /> Tour details
            </Link>
          </Button>
          <span className={'rounded-full border px-3 py-1 text-xs font-medium capitalize ' + statusChipClass(tour.status)}>{tour.status ?? 'unknown'}</span>
        </div>
      </header>

      {tiles.length > 1 && (
        <div className="mt-6 hidden justify-end gap-1 lg:flex" role="group" aria-label="Tile size">
          <Button size="sm" variant={density === 'comfort' ? 'secondary' : 'ghost'} title="Larger tiles, 3 per row" onClick={() => chooseDensity('comfort')}>
            Comfort
          </Button>
          <Button size="sm" variant={density === 'compact' ? 'secondary' : 'ghost'} title="Smaller tiles, more per row" onClick={() => chooseDensity('compact')}>
            Compact
          </Button>
        </div>
      )}

      {tiles.length === 0 ? (
        <div className="mt-16 flex flex-col items-center gap-3 text-muted-foreground">
          <Spinner />
          <p>Loading modules...</p>
        </div>
      ) : (
        <ul aria-label="Modules" className={'mt-4 grid gap-4 ' + grid}>
          {tiles.map((tile) => (
            <li key={tile.key}>
              <TileCard tile={tile} tour={tour} />
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

function TileCard({ tile, tour }: { tile: ModuleTile; tour: TourRecord }) {
  const Icon = TILE_ICONS[tile.key];
  const body = (
    <>
      <Icon className="h-10 w-10" aria-hidden />
      <span className="text-base font-semibold">{tile.name}</span>
      <span className="text-xs leading-snug">{tile.description}</span>
    </>
  );
  const style = { backgroundImage: `linear-gradient(135deg, ${tile.gradient[0]}, ${tile.gradient[1]})` };
  const shape = 'flex aspect-square flex-col items-center justify-center gap-2 rounded-2xl p-4 text-center text-white shadow-md';
  return (
    <Link to={tileAddress(tile, tour)} className={shape + ' transition-transform hover:scale-[1.02]'} style={style}>
      {body}
    </Link>
  );
}

function TourName({ tour, editable }: { tour: TourRecord; editable: boolean }) {
  const queryClient = useQueryClient();
  const [draft, setDraft] = useState<string | null>(null);
  const name = tour.name ?? '';
  const size = name.length > 30 ? 'text-xl' : 'text-3xl';
  const save = async () => {
    const trimmed = (draft ?? '').trim();
    if (!trimmed) return;
    try {
      await appClient.entities.Tour.update(tour.id, { name: trimmed });
      await queryClient.invalidateQueries({ queryKey: ['tour', tour.id] });
      setDraft(null);
    } catch (error) {
      console.error('[TourDashboard] Rename failed:', error);
    }
  };
  const onKey = (event: KeyboardEvent) => {
    if (event.key === 'Enter') void save();
    if (event.key === 'Escape') setDraft(null);
  };
  if (draft !== null) {
    return (
      <div className="flex items-center gap-2">
        <Input aria-label="Tour name" autoFocus value={draft} onChange={(event) => setDraft(event.target.value)} onKeyDown={onKey} className="max-w-md" />
        <Button size="icon" variant="secondary" aria-label="Save name" onClick={() => void save()}>
          <Check className="h-4 w-4" />
        </Button>
        <Button size="icon" variant="ghost" aria-label="Cancel rename" onClick={() => setDraft(null)}>
          <X className="h-4 w-4" />
        </Button>
      </div>
    );
  }
  if (!editable) return <h1 className={size + ' font-bold break-words'}>{name}</h1>;
  return (
    <h1 className={size + ' font-bold break-words'}>
      <button type="button" className="cursor-text text-left uppercase hover:underline decoration-dotted" title="Click to rename tour" onClick={() => setDraft(name)}>
        {name}
      </button>
    </h1>
  );
}

function TourDates({ tour, editable }: { tour: TourRecord; editable: boolean }) {
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const [range, setRange] = useState<{ start: string; end: string } | null>(null);
  const text = dashboardDates(tour.start_date, tour.end_date);

  const apply = async () => {
    if (!range) return;
    if (!range.start || !range.end) {
      setRange(null);
      return;
    }
    try {
      const changes: Partial<TourRecord> = {};
      if (range.start !== tour.start_date) changes.start_date = range.start;
      if (range.end !== tour.end_date) changes.end_date = range.end;
      if (Object.keys(changes).length > 0) await appClient.entities.Tour.update(tour.id, changes);
      const existing = await appClient.entities.TourvaneTourDate.filter({ tour_id: tour.id });
      const plan = planDateRange(existing, range.start, range.end, tour.home_country);
      if (plan.newDays.length > 0) await appClient.entities.TourvaneTourDate.bulkCreate(plan.newDays.map((day) => ({ tour_id: tour.id, ...day })));
      if (plan.outside.length > 0) {
        const remove = await confirm({
          title: 'Remove dates outside range',
          message: outsideRangeMessage(plan.outside.length),
          confirmText: 'Remove',
          cancelText: 'Keep them',
          destructive: true,
        });
        if (remove) for (const record of plan.outside) await appClient.entities.TourvaneTourDate.delete(record.id);
      }
      await queryClient.invalidateQueries({ queryKey: ['tour', tour.id] });
      await queryClient.invalidateQueries({ queryKey: ['tourDates', tour.id] });
      setRange(null);
    } catch (error) {
      console.error('[TourDashboard] Changing the dates failed:', error);
    }
  };

  if (range) {
    return (
      <div className="mt-1 flex flex-wrap items-center gap-2">
        <Input type="date" aria-label="Start date" value={range.start} onChange={(event) => setRange({ ...range, start: event.target.value })} className="w-44" />
        <Input type="date" aria-label="End date" value={range.end} onChange={(event) => setRange({ ...range, end: event.target.value })} className="w-44" />
        <Button size="sm" variant="secondary" aria-label="Save dates" onClick={() => void apply()}>
          ✓
        </Button>
        <Button size="sm" variant="ghost" aria-label="Cancel dates" onClick={() => setRange(null)}>
          ✕
        </Button>
      </div>
    );
  }
  if (!editable) return <p className="mt-1 text-sm text-muted-foreground">{text}</p>;
  return (
    <button
      type="button"
      className="mt-1 text-sm text-muted-foreground hover:text-foreground hover:underline decoration-dotted"
      title="Click to change dates"
      onClick={() => setRange({ start: tour.start_date ?? '', end: tour.end_date ?? '' })}
    >
      {text || 'Set dates'}
    </button>
  );
}
