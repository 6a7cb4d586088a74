// Every date of a tour on a map: the shows numbered in order, joined by lines in the style of how the
// party travelled between them, beside (or, on narrow windows, under) a list of every date.
import { useQuery } from '@tanstack/react-query';
import { ArrowLeft } from 'lucide-react';
import { format } from 'date-fns';
import { useEffect, useMemo, useRef, useState, type KeyboardEvent, type PointerEvent } from 'react';
import { Link, useNavigate, useSearchParams } from 'react-router';
import { parseLocalDate } from '../../foundation/dateUtils';
import { pagePath } from '../../app/navigation/pagePath';
import { TOUR_ID_KEYS, firstParam } from '../../app/navigation/urlParams';
import { Button } from '../../foundation/ui/button';
import { Spinner, SpinnerScreen } from '../../foundation/ui/spinner';
import { NavigateButton } from '../../logistics/maps/NavigateButton';
import { geocodeAddress } from '../../logistics/geocoding/geocodeAddress';
import type { LeafletNamespace } from '../../logistics/maps/loadLeaflet';
import { useMapProvider } from '../../logistics/maps/useMapProvider';
import { useLeafletMap } from '../../logistics/maps/useLeafletMap';
import { flightArcPoints, travelModeStyle, type LatLng } from '../../logistics/travelModes';
import { appClient } from '../../app/wiring/appClient';
import { useTour } from '../detail/tourData';
import { clampSheet, dateQuery, hopModes, isShow, legendEntries, navigationLabel, rowTitle, snapSheet, sortDates, type MapDate, type MapLeg } from './tourMapRules';

type Placement = LatLng | 'failed';

const dateWord = (count: number) => count + (count === 1 ? ' date' : ' dates');
const shortDay = (date: string | null | undefined) => {
  const day = parseLocalDate(date ?? undefined);
  return day && !Number.isNaN(day.getTime()) ? format(day, 'MMM d') : '';
};
const usableCity = (city: string | null | undefined) => (city && city.trim() && city.trim().toLowerCase() !== 'tbc' ? city.trim() : '—');

export default function TourMap() {
  const [params] = useSearchParams();
  const tourId = firstParam(params, TOUR_ID_KEYS);
  if (!tourId) {
    return (
      <section className="mx-auto flex max-w-md flex-col items-center gap-3 px-4 py-24 text-center">
        <p>No tour selected.</p>
        <Link className="text-sm font-medium text-primary hover:underline" to={pagePath('Tours')}>
          Back to tours
        </Link>
      </section>
    );
  }
  return <TourMapPage tourId={tourId} />;
}

function TourMapPage({ tourId }: { tourId: string }) {
  const navigate = useNavigate();
  const tour = useTour(tourId);
  const dates = useQuery({ queryKey: ['tourDates', tourId], queryFn: () => appClient.entities.TourvaneTourDate.filter({ tour_id: tourId }) });
  const legs = useQuery({ queryKey: ['tourTravelInfoAll', tourId], queryFn: () => appClient.entities.TourvaneTravelInfo.filter({ tour_id: tourId }) });
  const sorted = useMemo(() => sortDates((dates.data ?? []) as unknown as MapDate[]), [dates.data]);
  const modes = useMemo(() => hopModes(sorted, (legs.data ?? []) as unknown as MapLeg[]), [sorted, legs.data]);
  const [positions, setPositions] = useState<Record<string, Placement>>({});
  const [selected, setSelected] = useState<string | null>(null);
  const provider = useMapProvider();

  useEffect(() => {
    if (!provider.leaflet) return;
    for (const date of sorted) {
      if (positions[date.id]) continue;
      const query = dateQuery(date);
      if (!query) {
        setPositions((current) => ({ ...current, [date.id]: 'failed' }));
        continue;
      }
      void geocodeAddress(query).then((position) => {
        if (!position) console.warn('[tour-map] geocode failed', date.name, query, 'ZERO_RESULTS');
        setPositions((current) => ({ ...current, [date.id]: position ?? 'failed' }));
      });
    }
    // Each date is asked once per visit; positions are only added.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [provider.leaflet, sorted]);

  if (tour.isPending || dates.isPending) return <SpinnerScreen text="Loading tour map..." />;
  const legend = legendEntries(modes);
  const shows = sorted.filter(isShow);

  return (
    <section className="flex h-[calc(100vh-4rem)] flex-col">
      <header className="flex items-center gap-3 border-b border-border px-4 py-3">
        <Button variant="ghost" size="icon" aria-label="Back" onClick={() => navigate(-1)}>
          <ArrowLeft className="h-4 w-4" />
        </Button>
        <div className="min-w-0">
          <h1 className="text-lg font-semibold">Tour Map</h1>
          <p className="truncate text-sm text-muted-foreground">
            {tour.data?.name || 'Tour'} · {dateWord(sorted.length)}
          </p>
        </div>
      </header>
      <div className="relative flex min-h-0 flex-1">
        <div className="relative min-w-0 flex-1">
          <MapCanvas provider={provider} shows={shows} positions={positions} modes={modes} selected={selected} onSelect={setSelected} />
          {legend.length > 0 && (
            <div className="absolute bottom-8 left-3 z-[500] rounded-xl border border-border bg-surface/95 p-3 text-xs shadow" aria-label="Travel legend">
              <p className="mb-1 font-semibold">Travel</p>
              {legend.map((entry) => (
                <p key={entry.key} className="flex items-center gap-2">
                  <span className="inline-block w-6 border-t-[3px]" style={{ borderColor: entry.colour, borderTopStyle: entry.dashed ? 'dashed' : 'solid' }} />
                  {entry.label}
                </p>
              ))}
            </div>
          )}
        </div>
        <aside className="hidden w-[360px] shrink-0 overflow-y-auto border-l border-border md:block">
          <DateList dates={sorted} positions={positions} selected={selected} onSelect={setSelected} />
        </aside>
        <BottomSheet>
          <DateList dates={sorted} positions={positions} selected={selected} onSelect={setSelected} />
        </BottomSheet>
      </div>
    </section>
  );
}

interface CanvasProps {
  provider: ReturnType<typeof useMapProvider>;
  shows: MapDate[];
  positions: Record<string, Placement>;
  modes: Map<string, string | null>;
  selected: string | null;
  onSelect: (id: string) => void;
}

function showIcon(L: LeafletNamespace, number: number, isSelected: boolean) {
  const size = isSelected ? 32 : 24;
  const html = `<div style="width:${size}px;height:${size}px;border-radius:50%;background:${isSelected ? '#EA580C' : '#0F172A'};border:2px solid #fff;color:#fff;font:bold 12px sans-serif;display:flex;align-items:center;justify-content:center">${number}</div>`;
  return L.divIcon({ html, className: '', iconSize: [size, size], iconAnchor: [size / 2, size / 2] });
}

function MapCanvas({ provider, shows, positions, modes, selected, onSelect }: CanvasProps) {
  const element = useRef<HTMLDivElement>(null);
  const L = provider.leaflet;
  const { mapRef, layerRef } = useLeafletMap(element, L, provider.tiles, { lat: 51.5, lng: -0.13, zoom: 5 });

  useEffect(() => {
    const map = mapRef.current;
    const layer = layerRef.current;
    if (!L || !map || !layer) return;
    layer.clearLayers();
    const placed = shows.map((show, index) => ({ show, number: index + 1, at: positions[show.id] })).filter((entry): entry is { show: MapDate; number: number; at: LatLng } => typeof entry.at === 'object');
    for (let i = 1; i < placed.length; i++) {
      const style = travelModeStyle(modes.get(placed[i].show.id) ?? 'unknown');
      const from = placed[i - 1].at;
      const to = placed[i].at;
      const points = style.curved ? flightArcPoints(from, to) : [from, to];
      L.polyline(points.map((point) => [point.lat, point.lng] as [number, number]), { color: style.colour, weight: 4, opacity: 0.9, dashArray: style.dashed ? '4 10' : undefined }).addTo(layer);
    }
    for (const { show, number, at } of placed) {
      const isSelected = show.id === selected;
      L.marker([at.lat, at.lng], { icon: showIcon(L, number, isSelected), title: show.name || 'Show ' + number, zIndexOffset: isSelected ? 1000 : 0 })
        .on('click', () => onSelect(show.id))
        .addTo(layer);
    }
  }, [L, mapRef, layerRef, shows, positions, modes, selected, onSelect]);

  // The view follows the placed shows (not the selection, which pans by itself).
  const placedPoints = shows.map((show) => positions[show.id]).filter((at): at is LatLng => typeof at === 'object');
  const placedKey = placedPoints.map((at) => `${at.lat},${at.lng}`).join(';');
  useEffect(() => {
    const map = mapRef.current;
    if (!L || !map || placedPoints.length === 0) return;
    map.invalidateSize();
    if (placedPoints.length === 1) map.setView([placedPoints[0].lat, placedPoints[0].lng], 11);
    else map.fitBounds(L.latLngBounds(placedPoints.map((at) => [at.lat, at.lng] as [number, number])), { padding: [80, 80] });
    // placedKey stands for the points.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [L, placedKey]);

  useEffect(() => {
    const map = mapRef.current;
    const at = selected ? positions[selected] : undefined;
    if (!map || !at || at === 'failed') return;
    // One move without animation: markers redrawn during a running zoom animation land in the wrong place.
    map.setView([at.lat, at.lng], map.getZoom() < 10 ? 12 : map.getZoom(), { animate: false });
  }, [mapRef, selected, positions]);

  if (provider.error) {
    return (
      <div className="flex h-full flex-col items-center justify-center gap-1 p-6 text-center text-sm text-muted-foreground">
        <p className="font-medium text-foreground">Couldn&apos;t load the map</p>
        <p>{provider.error}</p>
      </div>
    );
  }
  return (
    <div className="relative h-full w-full">
      <div ref={element} data-testid="tour-map" className="h-full w-full" />
      {provider.loading && (
        <div className="absolute inset-0 flex items-center justify-center bg-background/60">
          <Spinner />
        </div>
      )}
    </div>
  );
}

function DateList({ dates, positions, selected, onSelect }: { dates: MapDate[]; positions: Record<string, Placement>; selected: string | null; onSelect: (id: string) => void }) {
  let showNumber = 0;
  const choose = (id: string) => onSelect(id);
  const onKey = (event: KeyboardEvent, id: string) => {
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      choose(id);
    }
  };
  return (
    <div className="p-3">
      <h2 className="mb-2 px-1 text-sm font-semibold">
        Shows <span className="text-muted-foreground">({dateWord(dates.length)})</span>
      </h2>
      {dates.length === 0 ? (
        <p className="px-1 text-sm text-muted-foreground">No dates yet.</p>
      ) : (
        <ul className="flex flex-col gap-1">
          {dates.map((date) => {
            const show = isShow(date);
            if (show) showNumber += 1;
            const query = dateQuery(date);
            const label = navigationLabel(date);
            return (
              <li
                key={date.id}
                role="button"
                tabIndex={0}
                aria-pressed={selected === date.id}
                onClick={() => choose(date.id)}
                onKeyDown={(event) => onKey(event, date.id)}
                className={'flex cursor-pointer items-center gap-3 rounded-lg px-2 py-2 ' + (selected === date.id ? 'bg-primary/15' : 'hover:bg-surface-raised') + (show ? '' : ' opacity-60')}
              >
                <span className={'flex h-7 w-7 shrink-0 items-center justify-center rounded-full text-xs font-bold ' + (show ? 'bg-[#0F172A] text-white ring-1 ring-white/40' : 'text-muted-foreground')}>
                  {show ? showNumber : '–'}
                </span>
                <span className="min-w-0 flex-1">
                  <span className="block truncate text-sm font-medium">{rowTitle(date)}</span>
                  <span className="block truncate text-xs text-muted-foreground">
                    {usableCity(date.city)}
                    {date.country ? ' · ' + date.country : ''}
                  </span>
                  {show && positions[date.id] === 'failed' && <span className="block text-xs text-amber-600">Not on the map — add a venue address</span>}
                </span>
                <span className="shrink-0 text-xs text-muted-foreground">{shortDay(date.date)}</span>
                {show && query && <NavigateButton compact address={query} destinationLabel={label} title={'Navigate to ' + label} />}
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}

function BottomSheet({ children }: { children: React.ReactNode }) {
  const [height, setHeight] = useState(45);
  const drag = useRef<{ startY: number; startHeight: number; moved: boolean } | null>(null);
  const onDown = (event: PointerEvent) => {
    drag.current = { startY: event.clientY, startHeight: height, moved: false };
    (event.target as Element).setPointerCapture?.(event.pointerId);
  };
  const onMove = (event: PointerEvent) => {
    const state = drag.current;
    if (!state) return;
    const delta = state.startY - event.clientY;
    if (Math.abs(delta) > 4) state.moved = true;
    setHeight(clampSheet(state.startHeight + (delta / window.innerHeight) * 100));
  };
  const onUp = () => {
    const state = drag.current;
    drag.current = null;
    if (!state) return;
    setHeight(state.moved ? snapSheet(height, true) : snapSheet(state.startHeight, false));
  };
  return (
    <div className="absolute inset-x-0 bottom-0 z-[1100] flex flex-col rounded-t-2xl border-t border-border bg-surface shadow-2xl md:hidden" style={{ height: `${height}%` }}>
      <div
        role="separator"
        aria-label="Resize list"
        className="flex cursor-row-resize touch-none justify-center py-2"
        onPointerDown={onDown}
        onPointerMove={onMove}
        onPointerUp={onUp}
      >
        <span className="h-1.5 w-12 rounded-full bg-muted-foreground/40" />
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto">{children}</div>
    </div>
  );
}
