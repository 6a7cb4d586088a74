// The day's venue, hotels and travel legs on a map, vehicle routes drawn from their stored lines, with a
// legend of places and legs and a weather tab.
import { useQuery } from '@tanstack/react-query';
import { useEffect, useMemo, useRef, useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogClose, DialogContent, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Spinner } from '../../foundation/ui/spinner';
import { Tabs, TabsContent, TabsList, TabsTrigger } from '../../foundation/ui/tabs';
import { entities } from '../../store/entities';
import type { ShowDateRecord } from '../../store/entityMap';
import { geocodeAddress } from '../geocoding/geocodeAddress';
import { NavigateButton } from '../maps/NavigateButton';
import type { LeafletNamespace } from '../maps/loadLeaflet';
import { useMapProvider } from '../maps/useMapProvider';
import { useLeafletMap } from '../maps/useLeafletMap';
import { travelModeStyle, type LatLng } from '../travelModes';
import { WeatherPanel } from '../weather/WeatherPanel';
import {
  addressKey,
  dayMapLegs,
  dayMapLines,
  dayMapPlaces,
  dayMapRoutes,
  dayMapView,
  DAY_MAP_START,
  HOTEL_COLOUR,
  VENUE_COLOUR,
  type MapLeg,
  type MapPlace,
  type Positions,
} from './dayMapPlan';

type Row = Record<string, unknown> & { id: string };

export interface DayMapProps {
  venue: ShowDateRecord | null | undefined;
  venueDetails: Row[];
  accommodations: Row[];
  travelInfo: Row[];
  lightMode: boolean;
  height?: number;
  enableExpand?: boolean;
}

function placeIcon(L: LeafletNamespace, place: MapPlace) {
  const size = place.kind === 'venue' ? 26 : 22;
  const fill = place.kind === 'venue' ? VENUE_COLOUR : HOTEL_COLOUR;
  const html = `<div style="width:${size}px;height:${size}px;border-radius:50%;background:${fill};border:2px solid #fff;color:#fff;font:bold 11px sans-serif;display:flex;align-items:center;justify-content:center">${place.kind === 'venue' ? 'V' : 'H'}</div>`;
  return L.divIcon({ html, className: '', iconSize: [size, size], iconAnchor: [size / 2, size / 2] });
}

function usePositions(addresses: string[]): Positions {
  const [positions, setPositions] = useState<Positions>({});
  useEffect(() => {
    let active = true;
    for (const address of addresses) {
      const key = addressKey(address);
      void geocodeAddress(address).then((found) => active && setPositions((known) => (key in known ? known : { ...known, [key]: found ?? 'failed' })));
    }
    return () => {
      active = false;
    };
  }, [addresses]);
  return positions;
}

function MapArea({ places, legs, routes, positions, height }: { places: MapPlace[]; legs: MapLeg[]; routes: ReturnType<typeof dayMapRoutes>; positions: Positions; height: number }) {
  const provider = useMapProvider();
  const element = useRef<HTMLDivElement>(null);
  const L = provider.leaflet;
  const { mapRef, layerRef } = useLeafletMap(element, L, provider.tiles, DAY_MAP_START);

  useEffect(() => {
    const map = mapRef.current;
    const layer = layerRef.current;
    if (!L || !map || !layer) return;
    layer.clearLayers();
    const points: LatLng[] = [];
    const placeKeys = new Set(places.map((place) => addressKey(place.address)));
    for (const line of dayMapLines(places, legs, routes, positions)) {
      const dashArray = line.dotted ? '2 8' : line.dashed ? '8 10' : undefined;
      L.polyline(line.points.map((point) => [point.lat, point.lng] as [number, number]), { color: line.colour, weight: line.weight, opacity: line.opacity, dashArray, className: 'day-map-line' })
        .addTo(layer)
        .getElement?.()
        ?.setAttribute('data-colour', line.colour);
      if (!line.dotted) points.push(...line.points);
    }
    for (const leg of legs) {
      if (routes.get(leg.legId)?.length) continue;
      for (const end of [leg.origin, leg.destination]) {
        const found = positions[addressKey(end)];
        if (!found || found === 'failed' || placeKeys.has(addressKey(end))) continue;
        L.circleMarker([found.lat, found.lng], { radius: 6, color: '#fff', weight: 2, fillColor: travelModeStyle(leg.mode).colour, fillOpacity: 1 }).addTo(layer);
        points.push(found);
      }
    }
    for (const place of places) {
      const found = positions[addressKey(place.address)];
      if (!found || found === 'failed') continue;
      L.marker([found.lat, found.lng], { icon: placeIcon(L, place), title: place.label, zIndexOffset: place.kind === 'venue' ? 1000 : 500 }).addTo(layer);
      points.push(found);
    }
    const view = dayMapView(points);
    if (view && 'centre' in view) map.setView([view.centre.lat, view.centre.lng], view.zoom);
    else if (view) map.fitBounds(L.latLngBounds(view.fit.map((point) => [point.lat, point.lng] as [number, number])), { padding: [60, 60] });
    element.current?.setAttribute('data-zoom', String(map.getZoom()));
  }, [L, mapRef, layerRef, places, legs, routes, positions]);

  if (provider.error) return <p className="text-sm text-destructive">Couldn&apos;t load the map: {provider.error}</p>;
  return (
    <div className="relative isolate overflow-hidden rounded-lg border border-border" style={{ height }}>
      <div ref={element} className="h-full w-full" data-testid="day-map-canvas" />
      {provider.loading && (
        <div className="absolute inset-0 flex items-center justify-center">
          <Spinner label="Loading map" />
        </div>
      )}
    </div>
  );
}

function Legend({ places, legs, positions }: { places: MapPlace[]; legs: MapLeg[]; positions: Positions }) {
  return (
    <ul className="flex flex-col gap-1 text-sm" data-testid="day-map-legend">
      {places.map((place) => {
        const found = positions[addressKey(place.address)];
        return (
          <li key={place.key} className="flex items-center gap-2">
            <span className="h-3 w-3 rounded-full" style={{ background: place.kind === 'venue' ? VENUE_COLOUR : HOTEL_COLOUR }} aria-hidden="true" />
            <span className="text-muted-foreground">{place.kind === 'venue' ? 'Venue' : 'Hotel'}</span>
            <span>{place.label}</span>
            {found === 'failed' && <span className="text-muted-foreground">· not found</span>}
            {found && found !== 'failed' && (
              <NavigateButton address={place.address} latitude={found.lat} longitude={found.lng} compact destinationLabel={place.navigationLabel} title={'Navigate to ' + place.navigationLabel} />
            )}
          </li>
        );
      })}
      {legs.map((leg) => {
        const style = travelModeStyle(leg.mode);
        return (
          <li key={leg.key} className="flex items-center gap-2">
            <span className="h-0 w-6 border-t-[3px]" style={{ borderColor: style.colour, borderStyle: style.dashed ? 'dashed' : 'solid' }} aria-hidden="true" />
            <span className="text-muted-foreground">{leg.mode.replace(/_/g, ' ') || 'travel'}</span>
            <span>
              {leg.originLabel} → {leg.destinationLabel}
            </span>
            <NavigateButton address={leg.destination} compact destinationLabel={leg.destinationLabel} title={'Navigate to ' + leg.destinationLabel} />
          </li>
        );
      })}
    </ul>
  );
}

function DayMapBody({ venueDetails, accommodations, travelInfo, venue, lightMode, height, enableExpand }: DayMapProps & { venue: ShowDateRecord; height: number; enableExpand: boolean }) {
  const [expanded, setExpanded] = useState(false);
  const places = useMemo(() => dayMapPlaces(venue as Row, venueDetails, accommodations), [venue, venueDetails, accommodations]);
  const legs = useMemo(() => dayMapLegs(travelInfo), [travelInfo]);
  const legIds = legs.map((leg) => leg.legId).join(',');
  const vehicles = useQuery({
    queryKey: ['legVehiclesForDayMap', legIds],
    queryFn: async () => (await Promise.all(legs.map((leg) => entities.TravelLegVehicle.filter({ travel_info_id: leg.legId })))).flat(),
    enabled: legs.length > 0,
    staleTime: 30_000,
  });
  const routes = useMemo(() => dayMapRoutes(vehicles.data ?? []), [vehicles.data]);
  const addresses = useMemo(() => [...new Map([...places.map((p) => p.address), ...legs.flatMap((l) => [l.origin, l.destination])].map((a) => [addressKey(a), a])).values()], [places, legs]);
  const positions = usePositions(addresses);
  return (
    <div className="flex flex-col gap-3">
      <MapArea places={places} legs={legs} routes={routes} positions={positions} height={height} />
      {places.length === 0 && legs.length === 0 && <p className="text-sm text-muted-foreground">Add a venue address, hotel, or travel leg to see them on the map.</p>}
      <Legend places={places} legs={legs} positions={positions} />
      {enableExpand && (
        <Button type="button" variant="secondary" size="sm" className="self-start" onClick={() => setExpanded(true)}>
          Expand map
        </Button>
      )}
      {enableExpand && (
        <Dialog open={expanded} onOpenChange={setExpanded}>
          <DialogContent className="max-w-5xl">
            <DialogHeader>
              <DialogTitle>Day Map</DialogTitle>
            </DialogHeader>
            {expanded && (
              <DayMapBody venue={venue} venueDetails={venueDetails} accommodations={accommodations} travelInfo={travelInfo} lightMode={lightMode} height={Math.round((typeof window !== 'undefined' && window.innerHeight ? window.innerHeight : 847) * 0.85) - 200} enableExpand={false} />
            )}
            <DialogClose asChild>
              <Button type="button" variant="secondary" size="sm" className="self-end">
                Close
              </Button>
            </DialogClose>
          </DialogContent>
        </Dialog>
      )}
    </div>
  );
}

export function DayMap({ venue, height = 320, enableExpand = true, ...rest }: DayMapProps) {
  return (
    <Tabs defaultValue="map" className="flex flex-col gap-3">
      <TabsList className="self-start">
        <TabsTrigger value="map">Map</TabsTrigger>
        <TabsTrigger value="weather">Weather</TabsTrigger>
      </TabsList>
      <TabsContent value="map">
        {venue ? <DayMapBody venue={venue} height={height} enableExpand={enableExpand} {...rest} /> : <p className="text-sm text-muted-foreground">No venue selected.</p>}
      </TabsContent>
      <TabsContent value="weather">
        <WeatherPanel venue={venue} lightMode={rest.lightMode} />
      </TabsContent>
    </Tabs>
  );
}
