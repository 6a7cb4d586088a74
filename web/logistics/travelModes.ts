// How each kind of journey is named, drawn and ranked: shared by the travel legs of a day, the day map and
// the tour map.
import { Bus, Car, Plane, Ship, TrainFront, type LucideIcon } from 'lucide-react';

export type TravelModeGroup = 'flight' | 'train' | 'ferry' | 'road' | 'other';

export interface TravelModeStyle {
  colour: string;
  dashed: boolean;
  curved: boolean;
  group: TravelModeGroup;
}

const ROAD: TravelModeStyle = { colour: '#2563EB', dashed: false, curved: false, group: 'road' };

/** Line styles per travel type; a type not listed is drawn in the "unknown" style. */
export const TRAVEL_MODE_STYLES: Readonly<Record<string, TravelModeStyle>> = {
  flight: { colour: '#7C3AED', dashed: true, curved: true, group: 'flight' },
  train: { colour: '#059669', dashed: false, curved: false, group: 'train' },
  ferry: { colour: '#F59E0B', dashed: false, curved: false, group: 'ferry' },
  bus: ROAD,
  splitter_van: ROAD,
  gear_van: ROAD,
  car: ROAD,
  other: { colour: '#64748B', dashed: true, curved: false, group: 'other' },
  unknown: { colour: '#94A3B8', dashed: true, curved: false, group: 'other' },
};

/** Which type sums up several legs: the highest wins; a type not listed counts 0. */
export const TRAVEL_MODE_PRIORITY: Readonly<Record<string, number>> = {
  flight: 5,
  train: 4,
  ferry: 3,
  bus: 2,
  splitter_van: 2,
  gear_van: 2,
  car: 2,
  other: 1,
  unknown: 0,
};

export interface TravelModeLegendEntry {
  key: TravelModeGroup;
  label: string;
  colour: string;
  dashed: boolean;
}

export const TRAVEL_MODE_LEGEND: readonly TravelModeLegendEntry[] = [
  { key: 'road', label: 'Road', colour: '#2563EB', dashed: false },
  { key: 'train', label: 'Train', colour: '#059669', dashed: false },
  { key: 'flight', label: 'Flight', colour: '#7C3AED', dashed: true },
  { key: 'ferry', label: 'Ferry', colour: '#F59E0B', dashed: false },
  { key: 'other', label: 'Unknown', colour: '#94A3B8', dashed: true },
];

const LABELS: Readonly<Record<string, string>> = {
  flight: 'Flight',
  train: 'Train',
  bus: 'Bus',
  splitter_van: 'Splitter Van',
  gear_van: 'Gear Van',
  car: 'Drive',
  ferry: 'Ferry',
};

const ICONS: Readonly<Record<string, LucideIcon>> = {
  flight: Plane,
  train: TrainFront,
  ferry: Ship,
  bus: Bus,
  splitter_van: Bus,
  gear_van: Bus,
  car: Car,
};

function own<T>(table: Readonly<Record<string, T>>, key: string | null | undefined): T | undefined {
  return key && Object.hasOwn(table, key) ? table[key] : undefined;
}

export function travelModeLabel(type: string | null | undefined): string {
  return own(LABELS, type) ?? 'Travel';
}

export function travelModeIcon(type: string | null | undefined): LucideIcon {
  return own(ICONS, type) ?? Car;
}

export function travelModeStyle(type: string | null | undefined): TravelModeStyle {
  return own(TRAVEL_MODE_STYLES, type) ?? TRAVEL_MODE_STYLES.unknown;
}

export function travelModePriority(type: string | null | undefined): number {
  return own(TRAVEL_MODE_PRIORITY, type) ?? 0;
}

/** The type of highest priority among `types`; among equals the first seen stays; none for an empty list. */
export function strongestTravelMode(types: readonly string[]): string | null {
  let best: string | null = null;
  for (const type of types) if (best === null || travelModePriority(type) > travelModePriority(best)) best = type;
  return best;
}

export interface LatLng {
  lat: number;
  lng: number;
}

/** Points of a curved flight arc: a quadratic Bézier whose control point is the midpoint moved sideways. */
export function flightArcPoints(from: LatLng, to: LatLng, segments = 40): LatLng[] {
  const control = {
    lat: (from.lat + to.lat) / 2 - 0.15 * (to.lng - from.lng),
    lng: (from.lng + to.lng) / 2 + 0.15 * (to.lat - from.lat),
  };
  const points: LatLng[] = [];
  for (let i = 0; i <= segments; i++) {
    const t = i / segments;
    const a = (1 - t) * (1 - t);
    const b = 2 * (1 - t) * t;
    const c = t * t;
    points.push({ lat: a * from.lat + b * control.lat + c * to.lat, lng: a * from.lng + b * control.lng + c * to.lng });
  }
  return points;
}
