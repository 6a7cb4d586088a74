// The "Nearby" panel of a show day: the amenities around the day's venue, kept on the shared directory record.
// An unmatched venue is looked up and added to the directory once; its places are fetched once by themselves,
// later only on a super administrator's request (the backend enforces who and how often).
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Navigation, Plus, RefreshCw } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { openExternal } from '../../app/navigation/openExternal';
import { Button } from '../../foundation/ui/button';
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from '../../foundation/ui/dropdown-menu';
import { toast } from '../../foundation/ui/toaster';
import { isSuperAdminAsync } from '../../backend/permissions';
import { seedFromLookup, useCanonicalVenue } from '../../venues/venueWiring';
import type { CanonicalVenue } from '../../venues/venueRecord';
import { useShowDate } from '../sections/dayQueries';
import { useTravelStore } from '../sections/travelStore';
import { AddNearbyPlaceDialog } from './AddNearbyPlaceDialog';
import { nearbyHeader, nearbyMessage, refreshTitle, shouldFetchFirst, shouldSeed, type SeedState } from './nearbyPanel';
import { formatNearbyDistance, nearbyDirections, nearbyIsStale, NEARBY_CATEGORIES, NEARBY_STALE_DAYS, placesOfCategory, shownPlaces, type NearbyPlace } from './nearbyPlaces';
import { addNearbyPlace, fetchNearbyPlaces, forgetPhantomVenue, refreshDirectoryRow, type NewNearbyPlace } from './nearbyRequests';

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

type Category = (typeof NEARBY_CATEGORIES)[number];

function PlaceRow({ place, venue }: { place: NearbyPlace; venue: CanonicalVenue }) {
  const links = nearbyDirections(place, venue);
  return (
    <li className="flex items-start justify-between gap-3 rounded-lg border border-border bg-surface p-3 text-sm" data-testid="nearby-place">
      <div className="min-w-0 space-y-0.5">
        <p className="font-medium text-foreground">{place.name}</p>
        <p className="flex flex-wrap gap-x-2 text-xs text-muted-foreground">
          {place.source === 'user' && <span>Added by user</span>}
          {typeof place.distance_m === 'number' && <span>{formatNearbyDistance(place.distance_m)}</span>}
          {typeof place.rating === 'number' && <span>{'★ ' + place.rating.toFixed(1)}</span>}
        </p>
        {place.address && <p className="text-xs text-muted-foreground">{place.address}</p>}
        {place.notes && <p className="text-xs italic text-muted-foreground">“{place.notes}”</p>}
      </div>
      <DropdownMenu>
        <DropdownMenuTrigger asChild>
          <Button variant="outline" size="sm">
            <Navigation className="h-3.5 w-3.5" aria-hidden="true" /> Directions
          </Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent align="end">
          <DropdownMenuItem onSelect={() => void openExternal(links.google)}>Google Maps</DropdownMenuItem>
          <DropdownMenuItem onSelect={() => void openExternal(links.apple)}>Apple Maps</DropdownMenuItem>
          <DropdownMenuItem onSelect={() => void openExternal(links.waze)}>Waze</DropdownMenuItem>
        </DropdownMenuContent>
      </DropdownMenu>
    </li>
  );
}

export interface TonightsCityProps {
  /** The show date's id. */
  venueId: string;
  userEmail?: string | null;
  lightMode?: boolean;
}

export function TonightsCity({ venueId, userEmail }: TonightsCityProps) {
  const queryClient = useQueryClient();
  const store = useTravelStore();
  const showDate = useShowDate(store, venueId).data ?? null;
  const match = useCanonicalVenue(showDate, { showDaysOnly: true });
  const venue = match.data ?? null;
  const superAdmin = useQuery({ queryKey: ['superAdmin', userEmail ?? ''], queryFn: () => isSuperAdminAsync(userEmail), enabled: Boolean(userEmail) }).data === true;
  const [seed, setSeed] = useState<SeedState>('idle');
  const [fetching, setFetching] = useState(false);
  const [chosen, setChosen] = useState<Category['key'] | null>(null);
  const [adding, setAdding] = useState<Category | null>(null);
  const askedFor = useRef<string | null>(null);

  useEffect(() => setSeed('idle'), [venueId]);

  useEffect(() => {
    if (!showDate || !shouldSeed(showDate, match.isSuccess, venue, seed)) return;
    setSeed('running');
    seedFromLookup(queryClient, showDate).then(
      () => setSeed('done'),
      (error: unknown) => {
        console.warn('[TonightsCity] venue lookup failed:', messageOf(error));
        setSeed('failed');
      },
    );
  }, [queryClient, showDate, match.isSuccess, venue, seed]);

  const refresh = async (byButton: boolean) => {
    if (!venue) return;
    setFetching(true);
    try {
      await fetchNearbyPlaces(venue.id);
      await refreshDirectoryRow(queryClient, venue.id);
    } catch (error) {
      const message = messageOf(error);
      console.error('[TonightsCity] refresh failed:', message);
      if (message.includes('venue_not_found')) await forgetPhantomVenue(queryClient, venue.id, venueId);
      else if (byButton) toast.error("Couldn't fetch nearby places: " + message);
    } finally {
      setFetching(false);
    }
  };

  useEffect(() => {
    if (!shouldFetchFirst(venue, askedFor.current === venue?.id)) return;
    askedFor.current = venue?.id ?? null;
    void refresh(false);
    // The first fetch runs once per directory venue; `refresh` changes with every render.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [venue]);

  const add = async (place: NewNearbyPlace): Promise<boolean> => {
    if (!venue) return false;
    try {
      await addNearbyPlace(venue.id, place);
      await refreshDirectoryRow(queryClient, venue.id);
      toast.success('Place added');
      return true;
    } catch (error) {
      toast.error('Add failed: ' + messageOf(error));
      return false;
    }
  };

  const message = nearbyMessage(showDate, venue, seed);
  if (message || !venue) return <p className="text-sm text-muted-foreground">{message}</p>;

  const places = shownPlaces(venue.nearby_places);
  const current = NEARBY_CATEGORIES.find((category) => category.key === (chosen ?? NEARBY_CATEGORIES.find((c) => placesOfCategory(places, c.key).length > 0)?.key ?? 'food'))!;
  const listed = placesOfCategory(places, current.key);
  return (
    <div className="space-y-3" data-testid="nearby-panel">
      <div className="flex items-center justify-between gap-2">
        <p className="text-sm text-muted-foreground">{nearbyHeader(venue, fetching)}</p>
        {superAdmin && (
          <Button variant="ghost" size="sm" title={refreshTitle(nearbyIsStale(venue.nearby_places_fetched_at), NEARBY_STALE_DAYS)} onClick={() => void refresh(true)} disabled={fetching}>
            <RefreshCw className={'h-4 w-4' + (fetching ? ' animate-spin' : '')} aria-hidden="true" /> Refresh
          </Button>
        )}
      </div>
      <div className="flex flex-wrap gap-1.5" role="tablist" aria-label="Nearby categories">
        {NEARBY_CATEGORIES.map((category) => {
          const selected = category.key === current.key;
          return (
            <button
              key={category.key}
              type="button"
              role="tab"
              aria-selected={selected}
              onClick={() => setChosen(category.key)}
              className={
                'rounded-full border px-2.5 py-1 text-xs font-medium transition-colors ' +
                (selected ? 'border-primary bg-primary text-primary-foreground' : 'border-border bg-surface text-foreground hover:bg-surface-raised')
              }
            >
              {category.label} {placesOfCategory(places, category.key).length}
            </button>
          );
        })}
      </div>
      <div className="flex items-center justify-between">
        <h4 className="text-sm font-semibold text-foreground">{current.label}</h4>
        <Button variant="outline" size="sm" onClick={() => setAdding(current)}>
          <Plus className="h-3.5 w-3.5" aria-hidden="true" /> Add
        </Button>
      </div>
      {listed.length === 0 ? (
        <p className="text-sm text-muted-foreground">
          Nothing found within 5km. {fetching ? 'Refreshing…' : 'Try Refresh or Add your own.'}
        </p>
      ) : (
        <ul className="space-y-2">
          {listed.map((place, index) => (
            <PlaceRow key={place.id || `${place.name}-${index}`} place={place} venue={venue} />
          ))}
        </ul>
      )}
      <AddNearbyPlaceDialog category={adding} onClose={() => setAdding(null)} onAdd={add} />
    </div>
  );
}
