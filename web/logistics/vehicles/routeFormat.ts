// How a vehicle's route and specification read on the strip and the fleet cards.
import { vehicleKindMeta } from '../../teams/artists/vehicleKinds';
import type { VehicleSnapshot } from './snapshotVehicle';

/** "5m" under an hour, else "4h 5m". */
export function formatRouteDuration(seconds: number): string {
  const hours = Math.floor(seconds / 3600);
  const minutes = Math.round((seconds - hours * 3600) / 60);
  return hours === 0 ? `${minutes}m` : `${hours}h ${minutes}m`;
}

/** Whole kilometres: "123 km". */
export function formatRouteDistance(metres: number): string {
  return `${Math.round(metres / 1000)} km`;
}

const present = (value: number | null | undefined): value is number => typeof value === 'number' && Number.isFinite(value);

/** "Van · 2.5m × 2m × 6m · 3.5t · 2 ax · + trailer", each part only when known. */
export function vehicleSpecLine(vehicle: Partial<VehicleSnapshot>): string {
  const parts = [vehicleKindMeta(vehicle.vehicle_type).label];
  const { height_m: height, width_m: width, length_m: length } = vehicle;
  if (present(height) && present(width) && present(length)) parts.push(`${height}m × ${width}m × ${length}m`);
  if (present(vehicle.weight_t)) parts.push(`${vehicle.weight_t}t`);
  if (present(vehicle.axles)) parts.push(`${vehicle.axles} ax`);
  if (vehicle.has_trailer) parts.push('+ trailer');
  return parts.join(' · ');
}

/** "Avoids: tolls, ferries"; empty when the vehicle avoids nothing by default. */
export function vehicleAvoidsLine(vehicle: Partial<VehicleSnapshot>): string {
  const avoided = avoidedItems({ tolls: vehicle.default_avoid_tolls, motorways: vehicle.default_avoid_motorways, ferries: vehicle.default_avoid_ferries });
  return avoided.length ? `Avoids: ${avoided.join(', ')}` : '';
}

export function avoidedItems(flags: { tolls?: boolean | null; motorways?: boolean | null; ferries?: boolean | null }): string[] {
  return (['tolls', 'motorways', 'ferries'] as const).filter((item) => flags[item] === true);
}
