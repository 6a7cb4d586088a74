// A library vehicle frozen onto a tour: routing always uses the snapshot, so a later library edit changes
// no route until the snapshot is refreshed.
import { DEFAULT_VEHICLE_KIND } from '../../teams/artists/vehicleKinds';

export const FLEET_SNAPSHOT_FIELDS = [
  'name',
  'vehicle_reg',
  'vehicle_type',
  'height_m',
  'width_m',
  'length_m',
  'weight_t',
  'axles',
  'has_trailer',
  'default_avoid_tolls',
  'default_avoid_motorways',
  'default_avoid_ferries',
] as const;

export type SnapshotField = (typeof FLEET_SNAPSHOT_FIELDS)[number];

export interface VehicleSnapshot {
  name: string | null;
  vehicle_reg: string | null;
  vehicle_type: string | null;
  height_m: number | null;
  width_m: number | null;
  length_m: number | null;
  weight_t: number | null;
  axles: number | null;
  has_trailer: boolean | null;
  default_avoid_tolls: boolean | null;
  default_avoid_motorways: boolean | null;
  default_avoid_ferries: boolean | null;
  snapshotted_at: string;
  source_artist_vehicle_id: string | null;
}

type LibraryVehicle = { id?: string | null } & Partial<Record<SnapshotField, unknown>>;

export function snapshotVehicle(vehicle: LibraryVehicle, now: Date = new Date()): VehicleSnapshot {
  const snapshot: Record<string, unknown> = {};
  for (const field of FLEET_SNAPSHOT_FIELDS) snapshot[field] = vehicle[field] ?? null;
  snapshot.snapshotted_at = now.toISOString();
  snapshot.source_artist_vehicle_id = vehicle.id ?? null;
  return snapshot as unknown as VehicleSnapshot;
}

/** Whether the library vehicle differs from the snapshot in any snapshot field (missing and null alike). */
export function isSnapshotStale(snapshot: Partial<VehicleSnapshot> | null | undefined, vehicle: LibraryVehicle | null | undefined): boolean {
  if (!vehicle) return false;
  return FLEET_SNAPSHOT_FIELDS.some((field) => (snapshot?.[field] ?? null) !== (vehicle[field] ?? null));
}

/** The vehicle as the routing function takes it. */
export function routeVehicleProfile(snapshot: Partial<VehicleSnapshot> | null | undefined) {
  const number = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : null);
  return {
    type: snapshot?.vehicle_type || DEFAULT_VEHICLE_KIND,
    height_m: number(snapshot?.height_m),
    width_m: number(snapshot?.width_m),
    length_m: number(snapshot?.length_m),
    weight_t: number(snapshot?.weight_t),
    axles: number(snapshot?.axles),
    has_trailer: snapshot?.has_trailer === true,
  };
}

export interface AvoidanceOverride {
  avoid_tolls?: boolean | null;
  avoid_motorways?: boolean | null;
  avoid_ferries?: boolean | null;
}

/** The leg's own avoidance where it holds one, else the vehicle's default. */
export function routeAvoidance(override: AvoidanceOverride | null | undefined, snapshot: Partial<VehicleSnapshot> | null | undefined) {
  const pick = (own: boolean | null | undefined, fallback: boolean | null | undefined) => (own !== null && own !== undefined ? own : fallback === true);
  return {
    tolls: pick(override?.avoid_tolls, snapshot?.default_avoid_tolls),
    motorways: pick(override?.avoid_motorways, snapshot?.default_avoid_motorways),
    ferries: pick(override?.avoid_ferries, snapshot?.default_avoid_ferries),
  };
}
