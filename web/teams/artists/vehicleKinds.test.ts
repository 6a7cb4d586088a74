// @vitest-environment node
import { Bus, Car, Truck } from 'lucide-react';
import { describe, expect, it } from 'vitest';
import { VEHICLE_KINDS, VEHICLE_KIND_TRAVEL_TYPES, vehicleKindMeta } from './vehicleKinds';

describe('vehicle kinds', () => {
  it.each([
    ['van', 'Van', 'Van', Truck, 'splitter_van'],
    ['box_truck', 'Box truck', 'Box truck', Truck, 'gear_van'],
    ['artic', 'Artic', 'Artic', Truck, 'gear_van'],
    ['coach', 'Coach', 'Coach', Bus, 'bus'],
    ['car', 'Car', 'Car (consumer routing)', Car, 'car'],
  ])('%s', (kind, label, pickLabel, icon, travelType) => {
    expect(vehicleKindMeta(kind)).toMatchObject({ value: kind, label, pickLabel, icon });
    expect(VEHICLE_KIND_TRAVEL_TYPES[kind]).toBe(travelType);
  });

  it.each([undefined, null, '', 'tractor'])('%j falls back to the van', (kind) => {
    expect(vehicleKindMeta(kind).value).toBe('van');
  });

  it('lists the kinds in order', () => {
    expect(VEHICLE_KINDS.map((kind) => kind.value)).toEqual(['van', 'box_truck', 'artic', 'coach', 'car']);
  });
});
