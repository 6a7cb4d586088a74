// The tour's road route: venues geocoded, legs routed by road, totals of miles, fuel and tolls, drawn on
// a map. Only users who may edit keep found coordinates on the venues; everyone else keeps them in memory.
import { useQueryClient } from '@tanstack/react-query';
import { Route } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Card, CardContent, CardHeader, CardTitle } from '../../foundation/ui/card';
import { Spinner } from '../../foundation/ui/spinner';
import { geocodeAddress, isCoordinate } from '../../logistics/geocoding/geocodeAddress';
import { mapServiceSettings, missingMapSetting } from '../../logistics/maps/mapSettings';
import { drivingRoute } from '../../logistics/maps/roadRoute';
import { addTileLayer, useMapProvider } from '../../logistics/maps/useMapProvider';
import { appClient } from '../../app/wiring/appClient';
import { litresText, milesFromMetres, milesText, poundsText, routeTotals, routeVenues, venueQuery, type RouteLeg, type RouteTotals } from './routeEstimate';
import { useVenues, type VenueRecord } from './venueRecords';
import { venueDay } from './TourVenuesEditor';

interface Estimate {
  legs: RouteLeg[];
  totals: RouteTotals;
  venues: VenueRecord[];
}

const FAILED = 'Failed to calculate route. Please check venue addresses.';

export function TourRouteMap({ tourId, canEdit }: { tourId: string; canEdit: boolean }) {
  const queryClient = useQueryClient();
  const venues = useVenues(tourId);
  const [estimate, setEstimate] = useState<Estimate | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const list = venues.data ?? [];
  const services = mapServiceSettings();

  const calculate = async () => {
    const ordered = routeVenues(list);
    if (ordered.length < 2) {
      setError('You need at least 2 venues to calculate a route');
      return;
    }
    if (!services.roadRoutingUrl) {
      setError(missingMapSetting('roadRoutingUrl'));
      return;
    }
    setBusy(true);
    setError(null);
    try {
      const placed = await Promise.all(
        ordered.map(async (venue) => {
          if (isCoordinate(venue.latitude) && isCoordinate(venue.longitude)) return venue;
          const position = await geocodeAddress(venueQuery(venue));
          if (!position) return venue;
          if (canEdit) await appClient.entities.TourvaneTourDate.update(venue.id, { latitude: position.lat, longitude: position.lng });
          return { ...venue, latitude: position.lat, longitude: position.lng };
        }),
      );
      const legs: RouteLeg[] = [];
      for (let i = 0; i + 1 < placed.length; i++) {
        const [from, to] = [placed[i], placed[i + 1]];
        if (!isCoordinate(from.latitude) || !isCoordinate(to.latitude) || !isCoordinate(from.longitude) || !isCoordinate(to.longitude)) continue;
        const route = await drivingRoute({ lat: from.latitude, lng: from.longitude }, { lat: to.latitude, lng: to.longitude });
        if (route) legs.push({ from: from.city ?? '', to: to.city ?? '', miles: milesFromMetres(route.distanceMetres), line: route.line });
      }
      setEstimate({ legs, totals: routeTotals(legs), venues: placed });
      if (canEdit) await queryClient.invalidateQueries({ queryKey: ['venues', tourId] });
    } catch (failure) {
      console.error('[TourRouteMap] Route calculation failed:', failure);
      setError(FAILED);
    } finally {
      setBusy(false);
    }
  };

  return (
    <Card>
      <CardHeader className="flex flex-row items-center justify-between gap-2">
        <CardTitle>Tour Routing Map</CardTitle>
        <Button size="sm" onClick={() => void calculate()} disabled={busy || list.length < 2}>
          <Route className="h-4 w-4" /> {busy ? 'Calculating...' : 'Calculate Route'}
        </Button>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        {error && (
          <p role="alert" className="rounded-lg border border-destructive/40 bg-destructive/10 px-3 py-2 text-sm text-destructive">
            {error}
          </p>
        )}
        {!services.geocoderUrl && <p className="text-xs text-muted-foreground">{missingMapSetting('geocoderUrl')}</p>}
        {estimate ? (
          <EstimateView estimate={estimate} />
        ) : list.length === 0 ? (
          <p className="text-sm text-muted-foreground">No venues added yet. Add venues to generate a tour route map.</p>
        ) : (
          <div className="text-sm text-muted-foreground">
            <p>
              {list.length} venue{list.length === 1 ? '' : 's'} added
            </p>
            <p>Click &quot;Calculate Route&quot; to generate the map and cost estimates</p>
          </div>
        )}
      </CardContent>
    </Card>
  );
}

function EstimateView({ estimate }: { estimate: Estimate }) {
  const figures = [
    ['Total Distance', milesText(estimate.totals.totalMiles)],
    ['Est. Fuel (24mpg)', litresText(estimate.totals.litres)],
    ['Est. Tolls', poundsText(estimate.totals.tolls)],
  ];
  return (
    <>
      <dl className="grid gap-3 sm:grid-cols-3">
        {figures.map(([label, value]) => (
          <div key={label} className="rounded-xl border border-border bg-surface-raised p-3">
            <dt className="text-xs text-muted-foreground">{label}</dt>
            <dd className="text-lg font-semibold">{value}</dd>
          </div>
        ))}
      </dl>
      <RouteLeafletMap estimate={estimate} />
      <div>
        <h3 className="mb-2 font-semibold">Route Breakdown</h3>
        <ul className="flex flex-col gap-1 text-sm">
          {estimate.legs.map((leg, index) => (
            <li key={index} className="flex justify-between gap-2 rounded-lg bg-surface-raised px-3 py-2">
              <span>
                {leg.from} → {leg.to}
              </span>
              <span className="font-medium">{milesText(leg.miles)}</span>
            </li>
          ))}
        </ul>
      </div>
    </>
  );
}

function RouteLeafletMap({ estimate }: { estimate: Estimate }) {
  const { leaflet: L, tiles, loading, error } = useMapProvider();
  const element = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!L || !tiles || !element.current) return;
    const placed = estimate.venues.filter((venue) => isCoordinate(venue.latitude) && isCoordinate(venue.longitude));
    const first = placed[0];
    const map = L.map(element.current).setView(first ? [first.latitude as number, first.longitude as number] : [51.5, -0.13], 6);
    addTileLayer(L, map, tiles);
    for (const venue of placed) {
      const popup = document.createElement('div');
      popup.append(
        Object.assign(document.createElement('strong'), { textContent: venue.name ?? '' }),
        document.createElement('br'),
        document.createTextNode([venue.city, venue.country].filter(Boolean).join(', ')),
        document.createElement('br'),
        document.createTextNode(venueDay(venue.date)),
      );
      L.marker([venue.latitude as number, venue.longitude as number]).addTo(map).bindPopup(popup);
    }
    for (const leg of estimate.legs) {
      L.polyline(leg.line.map((point) => [point.lat, point.lng] as [number, number]), { color: '#a855f7', weight: 4, opacity: 0.7 }).addTo(map);
    }
    return () => {
      map.remove();
    };
  }, [L, tiles, estimate]);

  if (error) return <p className="flex h-24 items-center justify-center rounded-xl border border-border text-sm text-muted-foreground">{error}</p>;
  return (
    <div className="relative">
      <div ref={element} data-testid="route-map" className="h-[500px] w-full overflow-hidden rounded-xl border border-border" />
      {loading && (
        <div className="absolute inset-0 flex items-center justify-center">
          <Spinner />
        </div>
      )}
    </div>
  );
}
