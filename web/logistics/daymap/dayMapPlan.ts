// What the day map shows: the venue and the day's hotels as places, the day's legs, the stored vehicle routes,
// and the lines, markers and view they give once addresses have positions.
import { decodeFlexiblePolyline } from '../vehicles/decodeFlexiblePolyline';
import { flightArcPoints, travelModeStyle, type LatLng } from '../travelModes';

export const DAY_MAP_ROUTE_COLOURS = ['#2563EB', '#A855F7', '#EA580C', '#0E7C86', '#DB2777'] as const;
export const DAY_MAP_START = { lat: 51.5, lng: -0.13, zoom: 12 } as const;
export const VENUE_COLOUR = '#EA580C';
export const HOTEL_COLOUR = '#0E7C86';
export const HOTEL_LINK_COLOUR = '#94A3B8';

export interface MapPlace {
  key: string;
  kind: 'venue' | 'hotel';
  label: string;
  address: string;
  navigationLabel: string;
}

export interface MapLeg {
  key: string;
  legId: string;
  mode: string;
  origin: string;
  destination: string;
  originLabel: string;
  destinationLabel: string;
}

export interface MapLine {
  key: string;
  points: LatLng[];
  colour: string;
  dashed: boolean;
  dotted?: boolean;
  weight: number;
  opacity: number;
}

const usable = (text: unknown) => (typeof text === 'string' && text.trim() && text.trim().toLowerCase() !== 'tbc' ? text.trim() : '');
const joined = (...parts: unknown[]) => parts.map(usable).filter(Boolean).join(', ');
export const addressKey = (address: string) => address.trim().toLowerCase();

type Row = Record<string, unknown> & { id: string };

export function dayMapPlaces(show: Row | null | undefined, venueDetails: Row[], stays: Row[]): MapPlace[] {
  const places: MapPlace[] = [];
  if (show) {
    const detailAddress = usable(venueDetails[0]?.address);
    const address = detailAddress || [usable(show.name), usable(show.city), String(show.country ?? '').trim()].filter(Boolean).join(', ');
    if (address) {
      const name = usable(show.name) || usable(show.city);
      places.push({ key: 'venue:' + show.id, kind: 'venue', label: name || 'Venue', address, navigationLabel: name || 'venue' });
    }
  }
  for (const stay of stays) {
    const address = usable(stay.address) || joined(stay.property_name, stay.city, stay.country);
    if (!address) continue;
    const name = usable(stay.property_name);
    places.push({ key: 'hotel:' + stay.id, kind: 'hotel', label: name || 'Hotel', address, navigationLabel: name || 'hotel' });
  }
  return places;
}

export function dayMapLegs(legs: Row[]): MapLeg[] {
  return legs.flatMap((leg) => {
    const origin = usable(leg.origin_address) || usable(leg.origin_name);
    const destination = usable(leg.destination_address) || usable(leg.destination_name);
    if (!origin || !destination) return [];
    return [{
      key: 'leg:' + leg.id,
      legId: leg.id,
      mode: usable(leg.travel_type) || 'other',
      origin,
      destination,
      originLabel: usable(leg.origin_name) || usable(leg.origin_address) || 'Origin',
      destinationLabel: usable(leg.destination_name) || usable(leg.destination_address) || 'Destination',
    }];
  });
}

/** Each vehicle row's stored route of at least two points, coloured in turn. */
export function dayMapRoutes(rows: Array<{ travel_info_id?: unknown; route_polyline?: unknown }>): Map<string, MapLine[]> {
  const routes = new Map<string, MapLine[]>();
  let turn = 0;
  for (const row of rows) {
    const points = decodeFlexiblePolyline(row.route_polyline).map(([lat, lng]) => ({ lat, lng }));
    if (points.length < 2) continue;
    const legId = String(row.travel_info_id);
    const colour = DAY_MAP_ROUTE_COLOURS[turn++ % DAY_MAP_ROUTE_COLOURS.length] as string;
    routes.set(legId, [...(routes.get(legId) ?? []), { key: `route:${legId}:${turn}`, points, colour, dashed: false, weight: 4, opacity: 0.85 }]);
  }
  return routes;
}

export type Positions = Record<string, LatLng | 'failed'>;
const at = (positions: Positions, address: string) => {
  const found = positions[addressKey(address)];
  return found && found !== 'failed' ? found : null;
};

/** The lines of the map: each leg's routes, else its mode-styled line; hotels joined to the venue. */
export function dayMapLines(places: MapPlace[], legs: MapLeg[], routes: Map<string, MapLine[]>, positions: Positions): MapLine[] {
  const lines: MapLine[] = [];
  for (const leg of legs) {
    const from = at(positions, leg.origin);
    const to = at(positions, leg.destination);
    if (!from || !to) continue;
    const legRoutes = routes.get(leg.legId);
    if (legRoutes?.length) {
      lines.push(...legRoutes);
      continue;
    }
    const style = travelModeStyle(leg.mode);
    lines.push({ key: leg.key, points: style.curved ? flightArcPoints(from, to) : [from, to], colour: style.colour, dashed: style.dashed, weight: 3, opacity: 0.9 });
  }
  const venue = places.find((place) => place.kind === 'venue');
  const venueAt = venue ? at(positions, venue.address) : null;
  if (venueAt) {
    for (const hotel of places.filter((place) => place.kind === 'hotel')) {
      const hotelAt = at(positions, hotel.address);
      if (hotelAt) lines.push({ key: 'link:' + hotel.key, points: [hotelAt, venueAt], colour: HOTEL_LINK_COLOUR, dashed: true, dotted: true, weight: 2, opacity: 0.9 });
    }
  }
  return lines;
}

/** The view: one point at zoom 14, several fitted; null without any. */
export function dayMapView(points: LatLng[]): { centre: LatLng; zoom: number } | { fit: LatLng[] } | null {
  if (points.length === 0) return null;
  if (points.length === 1) return { centre: points[0] as LatLng, zoom: 14 };
  return { fit: points };
}
