// "Route all": every vehicle row of the tour's fleet that has no route yet is routed at once. A row counts
// as an orphan, and is deleted, only when the backend, asked online, answers that its leg does not exist:
// offline, or before the local store holds the tour, a missing leg proves nothing.
import type { TravelLegRecord } from '../../store/entityMap';
import type { LegVehicleRow, VehicleRouting, VehicleRoutingPort } from './vehicleRouting';

export interface RouteAllOutcome {
  attempted: number;
  routed: number;
  orphans: number;
  failures: string[];
}

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

function missingEnds(leg: TravelLegRecord, routing: VehicleRouting): string | null {
  const { origin, destination } = routing.legEndpoints(leg);
  const missing = [origin ? null : 'origin', destination ? null : 'destination'].filter(Boolean);
  if (missing.length === 0) return null;
  return `missing ${missing.join(' + ')} on "${leg.origin_name || '(unnamed)'}" → "${leg.destination_name || '(unnamed)'}"`;
}

export async function routeAllLegs(port: VehicleRoutingPort, routing: VehicleRouting, fleetIds: string[]): Promise<RouteAllOutcome> {
  port.requireOnline();
  const rows: LegVehicleRow[] = [];
  for (const fleetId of fleetIds) rows.push(...(await port.legVehicles.filter({ tour_fleet_id: fleetId })));
  const unrouted = rows.filter((row) => !row.route_polyline);
  const outcome: RouteAllOutcome = { attempted: 0, routed: 0, orphans: 0, failures: [] };
  const routedLegs = new Map<string, LegVehicleRow[]>();

  await Promise.all(
    unrouted.map(async (row) => {
      let leg: TravelLegRecord | null;
      try {
        leg = row.travel_info_id ? await port.readLegFromBackend(row.travel_info_id) : null;
      } catch (error) {
        outcome.failures.push('travel_info lookup failed: ' + errorText(error));
        return;
      }
      if (!leg) {
        try {
          await port.legVehicles.delete(row.id);
          outcome.orphans += 1;
        } catch (error) {
          outcome.failures.push('orphan cleanup failed: ' + errorText(error));
        }
        return;
      }
      const missing = missingEnds(leg, routing);
      if (missing) {
        outcome.failures.push(missing);
        return;
      }
      outcome.attempted += 1;
      const { origin, destination } = routing.legEndpoints(leg);
      try {
        const { row: routed } = await routing.routeLegVehicle({ legVehicleId: row.id, origin, destination });
        outcome.routed += 1;
        routedLegs.set(leg.id, [...(routedLegs.get(leg.id) ?? []), routed]);
      } catch (error) {
        outcome.failures.push('HERE routing failed: ' + errorText(error));
      }
    }),
  );
  for (const [legId, routed] of routedLegs) {
    try {
      await routing.syncLegTimes(legId, routed);
    } catch (error) {
      console.error('[TourFleetPanel] Time sync failed:', errorText(error));
    }
  }
  if (outcome.failures.length) console.error('[TourFleetPanel] Route-all failures:', outcome.failures);
  return outcome;
}

export interface RouteAllNotice {
  ok: boolean;
  title: string;
  description?: string;
}

/** The toast that sums up a "Route all". */
export function routeAllNotice(outcome: RouteAllOutcome): RouteAllNotice {
  const { routed, orphans, failures } = outcome;
  if (outcome.attempted === 0 && orphans === 0 && failures.length === 0) return { ok: true, title: 'All legs already have routes' };
  const parts = [routed ? `${routed} routed` : '', orphans ? `${orphans} orphan${orphans === 1 ? '' : 's'} removed` : ''].filter(Boolean);
  if (failures.length === 0) return { ok: true, title: parts.join(', ') || 'Nothing to do' };
  return { ok: false, title: parts.join(', ') || 'No routes calculated', description: `${failures.length} still failing — first: ${failures[0]}` };
}
