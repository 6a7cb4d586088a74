// The driving route between two positions from the configured road-routing service (OSRM's route API).
import type { LatLng } from '../travelModes';
import { mapServiceSettings } from './mapSettings';

export interface RoadRoute {
  distanceMetres: number;
  /** The road's line as latitude/longitude points. */
  line: LatLng[];
}

interface RouteAnswer {
  routes?: Array<{ distance?: unknown; geometry?: { coordinates?: unknown } }>;
}

/** The first route the service answers, or null when it has none; failures of the request throw. */
export async function drivingRoute(from: LatLng, to: LatLng, root = mapServiceSettings().roadRoutingUrl): Promise<RoadRoute | null> {
  const url = `${root}/route/v1/driving/${from.lng},${from.lat};${to.lng},${to.lat}?overview=full&geometries=geojson`;
  const response = await fetch(url, { headers: { Accept: 'application/json' } });
  if (!response.ok) throw new Error('Road routing answered ' + response.status);
  const answer = (await response.json()) as RouteAnswer;
  const route = answer.routes?.[0];
  const distance = Number(route?.distance);
  if (!route || !Number.isFinite(distance)) return null;
  const coordinates = Array.isArray(route.geometry?.coordinates) ? (route.geometry.coordinates as unknown[]) : [];
  const line = coordinates
    .filter((point): point is [number, number] => Array.isArray(point) && point.length >= 2)
    .map(([lng, lat]) => ({ lat: Number(lat), lng: Number(lng) }));
  return { distanceMetres: distance, line };
}
