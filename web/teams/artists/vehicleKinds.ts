// The kinds of vehicle an artist's fleet holds, with their labels, icons and the travel type of a leg
// driven by one of them.
import { Bus, Car, Truck, type LucideIcon } from 'lucide-react';

export interface VehicleKind {
  value: string;
  label: string;
  /** The label in pick lists. */
  pickLabel: string;
  icon: LucideIcon;
}

export const VEHICLE_KINDS: readonly VehicleKind[] = [
  { value: 'van', label: 'Van', pickLabel: 'Van', icon: Truck },
  { value: 'box_truck', label: 'Box truck', pickLabel: 'Box truck', icon: Truck },
  { value: 'artic', label: 'Artic', pickLabel: 'Artic', icon: Truck },
  { value: 'coach', label: 'Coach', pickLabel: 'Coach', icon: Bus },
  { value: 'car', label: 'Car', pickLabel: 'Car (consumer routing)', icon: Car },
];

export const DEFAULT_VEHICLE_KIND = 'van';

/** The travel type of a leg driven by a vehicle of each kind. */
export const VEHICLE_KIND_TRAVEL_TYPES: Readonly<Record<string, string>> = {
  van: 'splitter_van',
  box_truck: 'gear_van',
  artic: 'gear_van',
  coach: 'bus',
  car: 'car',
};

/** The entry of a kind; the van's for a missing or unknown kind. */
export function vehicleKindMeta(kind: unknown): VehicleKind {
  return VEHICLE_KINDS.find((entry) => entry.value === kind) ?? (VEHICLE_KINDS[0] as VehicleKind);
}
