// The fleet editor: the record a vehicle form writes and the lines a vehicle card shows.
import { vehicleKindMeta } from './vehicleKinds';
import type { ArtistVehicle } from './artistTypes';
import { decimalOrNull as numberOrNull, fieldText as text } from './typedValues';

export interface VehicleForm {
  name: string;
  vehicle_reg: string;
  vehicle_type: string;
  height_m: string;
  width_m: string;
  length_m: string;
  weight_t: string;
  axles: string;
  has_trailer: boolean;
  default_avoid_tolls: boolean;
  default_avoid_motorways: boolean;
  default_avoid_ferries: boolean;
}

export const EMPTY_VEHICLE_FORM: VehicleForm = {
  name: '',
  vehicle_reg: '',
  vehicle_type: 'van',
  height_m: '',
  width_m: '',
  length_m: '',
  weight_t: '',
  axles: '',
  has_trailer: false,
  default_avoid_tolls: false,
  default_avoid_motorways: false,
  default_avoid_ferries: false,
};

export function vehicleRecord(form: VehicleForm, artistId: string): Partial<ArtistVehicle> {
  const registration = form.vehicle_reg.trim();
  return {
    artist_id: artistId,
    name: form.name.trim(),
    vehicle_reg: registration ? registration.toUpperCase() : null,
    vehicle_type: form.vehicle_type || 'van',
    height_m: numberOrNull(form.height_m),
    width_m: numberOrNull(form.width_m),
    length_m: numberOrNull(form.length_m),
    weight_t: numberOrNull(form.weight_t),
    axles: numberOrNull(form.axles),
    has_trailer: form.has_trailer,
    default_avoid_tolls: form.default_avoid_tolls,
    default_avoid_motorways: form.default_avoid_motorways,
    default_avoid_ferries: form.default_avoid_ferries,
  };
}

export function vehicleFormOf(vehicle: ArtistVehicle): VehicleForm {
  return {
    name: text(vehicle.name),
    vehicle_reg: text(vehicle.vehicle_reg),
    vehicle_type: text(vehicle.vehicle_type) || 'van',
    height_m: text(vehicle.height_m),
    width_m: text(vehicle.width_m),
    length_m: text(vehicle.length_m),
    weight_t: text(vehicle.weight_t),
    axles: text(vehicle.axles),
    has_trailer: vehicle.has_trailer === true,
    default_avoid_tolls: vehicle.default_avoid_tolls === true,
    default_avoid_motorways: vehicle.default_avoid_motorways === true,
    default_avoid_ferries: vehicle.default_avoid_ferries === true,
  };
}

const present = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

/** Kind; H × W × L in metres when all three are set; weight; axles; trailer; joined by " · ". */
export function vehicleSummary(vehicle: ArtistVehicle): string {
  const parts = [vehicleKindMeta(vehicle.vehicle_type).label];
  const { height_m: height, width_m: width, length_m: length } = vehicle;
  if (present(height) && present(width) && present(length)) parts.push(`${height}m × ${width}m × ${length}m`);
  if (present(vehicle.weight_t)) parts.push(`${vehicle.weight_t}t`);
  if (present(vehicle.axles)) parts.push(`${vehicle.axles} ax`);
  if (vehicle.has_trailer === true) parts.push('+ trailer');
  return parts.join(' · ');
}

/** "Default avoids: tolls, motorways"; empty when the vehicle avoids nothing. */
export function defaultAvoidsLine(vehicle: ArtistVehicle): string {
  const avoided = [
    vehicle.default_avoid_tolls === true ? 'tolls' : null,
    vehicle.default_avoid_motorways === true ? 'motorways' : null,
    vehicle.default_avoid_ferries === true ? 'ferries' : null,
  ].filter(Boolean);
  return avoided.length ? 'Default avoids: ' + avoided.join(', ') : '';
}
