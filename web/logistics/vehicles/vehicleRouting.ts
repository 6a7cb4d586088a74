// Truck routes of a road leg's vehicles, one per fleet vehicle, from the routing function; the leg's time
// is the time of its slowest routed vehicle. Rows and snapshots go through the local store (queued while
// offline); the routing function needs the network.
import type { EntityRecord, TravelLegRecord } from '../../store/entityMap';
import { arrivalAfter } from '../legs/legArrival';
import type { DayOffset } from '../legs/legOrder';
import type { LegAvoidanceOverride, LegEnd } from '../sections/legVehicleRouting';
import type { SectionEntityApi } from '../sections/travelStore';
import { routeAvoidance, routeVehicleProfile, type VehicleSnapshot } from './snapshotVehicle';

export type LegVehicleRow = EntityRecord<'TravelLegVehicle'>;
export type FleetRow = EntityRecord<'TourFleet'>;

export interface RouteAnswer {
  polyline: string;
  duration_sec: number | null;
  distance_m: number | null;
  warnings: unknown[] | null;
}

/** What routing reads, writes and calls. */
export interface VehicleRoutingPort {
  legs: SectionEntityApi<TravelLegRecord>;
  scheduleItems: SectionEntityApi<EntityRecord<'TourvaneScheduleItem'>>;
  fleet: SectionEntityApi<FleetRow>;
  legVehicles: SectionEntityApi<LegVehicleRow>;
  /** The routing function: its answer, or the service's error text (the offline refusal included). */
  hereRoute(body: Record<string, unknown>): Promise<{ data: unknown; error: { message?: string } | null }>;
  /** The leg as the backend holds it (null: it does not exist); fails offline or when the backend cannot say. */
  readLegFromBackend(legId: string): Promise<TravelLegRecord | null>;
  /** Fails with the backend client's offline refusal when the device has no network. */
  requireOnline(): void;
}

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));
const hasText = (value: unknown): value is string => typeof value === 'string' && value.trim() !== '';
const isNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

function legEnd(lat: unknown, lng: unknown, address: unknown, name: unknown): LegEnd | null {
  if (isNumber(lat) && isNumber(lng)) return { lat, lng };
  if (hasText(address)) return { address: address.trim() };
  if (hasText(name)) return { address: name.trim() };
  return null;
}

/** Each end as stored coordinates, else its address, else its name; null when it has none. */
export function legEndpoints(leg: Partial<TravelLegRecord>): { origin: LegEnd | null; destination: LegEnd | null } {
  return {
    origin: legEnd(leg.origin_latitude, leg.origin_longitude, leg.origin_address, leg.origin_name),
    destination: legEnd(leg.destination_latitude, leg.destination_longitude, leg.destination_address, leg.destination_name),
  };
}

const endIsUsable = (end: LegEnd | string | null | undefined) =>
  typeof end === 'string' ? end.trim() !== '' : !!end && ((isNumber(end.lat) && isNumber(end.lng)) || hasText(end.address));

const asEnd = (end: LegEnd | string): LegEnd => (typeof end === 'string' ? { address: end.trim() } : end);

/** The leg's time after its vehicles: the slowest route, in whole minutes, and the arrival it gives. */
export function legTimesFromRoutes(
  leg: Pick<TravelLegRecord, 'departure_time' | 'departure_date_offset' | 'arrival_time'>,
  rows: Pick<LegVehicleRow, 'route_duration_sec'>[],
): { minutes: number; arrivalTime: string | null; arrivalOffset: DayOffset | null } | null {
  const durations = rows.map((row) => row.route_duration_sec).filter(isNumber);
  if (durations.length === 0) return null;
  const minutes = Math.round(Math.max(...durations) / 60);
  const departureOffset = (leg.departure_date_offset || 'day_of') as DayOffset;
  const arrival = arrivalAfter(leg.departure_time, minutes, departureOffset);
  if (!arrival) return { minutes, arrivalTime: leg.arrival_time ?? null, arrivalOffset: null };
  return { minutes, arrivalTime: arrival.arrivalTime, arrivalOffset: arrival.arrivalOffset };
}

export function createVehicleRouting(port: VehicleRoutingPort) {
  async function requestLegRoute(request: {
    origin: LegEnd | string | null | undefined;
    destination: LegEnd | string | null | undefined;
    snapshot: unknown;
    override: Partial<LegAvoidanceOverride> | null | undefined;
  }): Promise<RouteAnswer> {
    if (!request.origin || !request.destination) throw new Error('origin and destination required');
    if (!endIsUsable(request.origin) || !endIsUsable(request.destination)) throw new Error('Set an address or coordinates for both origin and destination');
    const snapshot = request.snapshot as Partial<VehicleSnapshot> | null;
    const { data, error } = await port.hereRoute({
      origin: asEnd(request.origin),
      destination: asEnd(request.destination),
      vehicle: routeVehicleProfile(snapshot),
      avoidance: routeAvoidance(request.override, snapshot),
    });
    if (error) throw new Error(error.message || 'Edge function failed');
    const answer = (data ?? {}) as Partial<RouteAnswer> & { error?: string };
    if (answer.error) throw new Error(answer.error);
    return {
      polyline: String(answer.polyline ?? ''),
      duration_sec: isNumber(answer.duration_sec) ? answer.duration_sec : null,
      distance_m: isNumber(answer.distance_m) ? answer.distance_m : null,
      warnings: Array.isArray(answer.warnings) ? answer.warnings : null,
    };
  }

  async function routeLegVehicle(request: { legVehicleId: string; origin: LegEnd | string | null; destination: LegEnd | string | null }) {
    const row = await port.legVehicles.get(request.legVehicleId);
    if (!row) throw new Error('travel_leg_vehicles row not found');
    const fleet = row.tour_fleet_id ? await port.fleet.get(row.tour_fleet_id) : null;
    if (!fleet) throw new Error('tour_fleet row not found');
    const route = await requestLegRoute({
      origin: request.origin,
      destination: request.destination,
      snapshot: fleet.snapshot,
      override: { avoid_tolls: row.avoid_tolls, avoid_motorways: row.avoid_motorways, avoid_ferries: row.avoid_ferries } as LegAvoidanceOverride,
    });
    const updated = await port.legVehicles.update(row.id, {
      route_polyline: route.polyline,
      route_duration_sec: route.duration_sec,
      route_distance_m: route.distance_m,
      route_warnings: route.warnings,
      route_fetched_at: new Date().toISOString(),
    });
    return { row: updated, route };
  }

  /**
   * The leg takes the time of its slowest routed vehicle. Rows the caller has just routed count as answered,
   * whatever a read of the rows (which may come from the backend before those writes reach it) says.
   */
  async function syncLegTimes(legId: string, justRouted: readonly LegVehicleRow[] = []): Promise<{ changed: boolean; minutes: number | null; arrivalTime: string | null }> {
    const unchanged = { changed: false, minutes: null, arrivalTime: null };
    if (!legId) return unchanged;
    const leg = await port.legs.get(legId).catch(() => null);
    if (!leg) return unchanged;
    const fresh = new Map(justRouted.filter((row) => row.travel_info_id === legId).map((row) => [row.id, row]));
    const read = await port.legVehicles.filter({ travel_info_id: legId });
    const rows = [...read.map((row) => fresh.get(row.id) ?? row), ...[...fresh.values()].filter((row) => !read.some((known) => known.id === row.id))];
    const times = legTimesFromRoutes(leg, rows);
    if (!times) return unchanged;
    const legChanges: Partial<TravelLegRecord> = { estimated_duration_minutes: times.minutes };
    if (times.arrivalOffset) Object.assign(legChanges, { arrival_time: times.arrivalTime, arrival_date_offset: times.arrivalOffset });
    await port.legs.update(legId, legChanges);
    if (leg.linked_schedule_item_id) {
      try {
        await port.scheduleItems.update(leg.linked_schedule_item_id, { estimated_duration_minutes: times.minutes, end_time: times.arrivalTime } as never);
      } catch (error) {
        console.error('[vehicleRouting] Could not update linked schedule item:', errorText(error));
      }
    }
    return { changed: true, minutes: times.minutes, arrivalTime: times.arrivalTime };
  }

  async function syncLegVehicles(legId: string, fleetIds: string[], avoidances: LegAvoidanceOverride) {
    const rows = await port.legVehicles.filter({ travel_info_id: legId });
    const byFleet = new Map(rows.map((row) => [row.tour_fleet_id, row]));
    const addedIds: string[] = [];
    const keptIds: string[] = [];
    let avoidancesChanged = false;
    for (const fleetId of fleetIds) {
      const existing = byFleet.get(fleetId);
      if (!existing) {
        const created = await port.legVehicles.create({ travel_info_id: legId, tour_fleet_id: fleetId, ...avoidances });
        addedIds.push(created.id);
        continue;
      }
      keptIds.push(existing.id);
      const differs = (['avoid_tolls', 'avoid_motorways', 'avoid_ferries'] as const).some((key) => Boolean(existing[key]) !== avoidances[key]);
      if (differs) {
        avoidancesChanged = true;
        await port.legVehicles.update(existing.id, {
          ...avoidances,
          route_polyline: null,
          route_duration_sec: null,
          route_distance_m: null,
          route_warnings: null,
          route_fetched_at: null,
        });
      }
    }
    for (const row of rows) if (!fleetIds.includes(String(row.tour_fleet_id))) await port.legVehicles.delete(row.id);
    return { addedIds, avoidancesChanged, keptIds };
  }

  async function routeLegVehicles(leg: TravelLegRecord, rowIds: string[]): Promise<void> {
    const { origin, destination } = legEndpoints(leg);
    if (rowIds.length === 0 || !origin || !destination) return;
    const outcomes = await Promise.allSettled(rowIds.map((legVehicleId) => routeLegVehicle({ legVehicleId, origin, destination })));
    const routed: LegVehicleRow[] = [];
    for (const outcome of outcomes) {
      if (outcome.status === 'rejected') console.error('[vehicleRouting] Route failed:', errorText(outcome.reason));
      else routed.push(outcome.value.row);
    }
    try {
      await syncLegTimes(leg.id, routed);
    } catch (error) {
      console.error('[TourvaneTravelInfo] Time sync failed:', errorText(error));
    }
  }

  return { requestLegRoute, routeLegVehicle, syncLegTimes, syncLegVehicles, routeLegVehicles, legEndpoints };
}

export type VehicleRouting = ReturnType<typeof createVehicleRouting>;
