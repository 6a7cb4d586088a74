// The vehicle steps of a road leg that the leg form hands over to the fleet routing: a live preview of the
// route while the form is open, and after a save the leg's vehicle rows, their routes and the leg's times.
import type { ComponentType } from 'react';
import type { TravelLegRecord } from '../../store/entityMap';

export interface LegEnd {
  address?: string;
  lat?: number;
  lng?: number;
}

export interface LegAvoidanceOverride {
  avoid_tolls: boolean;
  avoid_motorways: boolean;
  avoid_ferries: boolean;
}

export interface LegVehicleRouting {
  requestLegRoute(request: { origin: LegEnd | string; destination: LegEnd | string; snapshot: unknown; override: LegAvoidanceOverride }): Promise<{ duration_sec?: number | null }>;
  syncLegVehicles(legId: string, fleetIds: string[], avoidances: LegAvoidanceOverride): Promise<{ addedIds: string[] }>;
  routeLegVehicles(leg: TravelLegRecord, rowIds: string[]): Promise<void>;
  syncLegTimes(legId: string): Promise<{ changed: boolean; minutes: number | null; arrivalTime: string | null }>;
  LegVehiclesStrip?: ComponentType<{ travelInfo: TravelLegRecord; tourId: string; lightMode: boolean }>;
}
