// The vehicle chips under a road leg's card: each fleet vehicle on the leg with its route time and distance,
// its routing warnings, and a button that (re)calculates its route.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { AlertTriangle, Route } from 'lucide-react';
import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { toast } from '../../foundation/ui/toaster';
import type { TravelLegRecord } from '../../store/entityMap';
import { vehicleKindMeta } from '../../teams/artists/vehicleKinds';
import { appVehicleRouting, appVehicleRoutingPort } from './appVehicleRouting';
import { avoidedItems, formatRouteDistance, formatRouteDuration } from './routeFormat';
import type { VehicleSnapshot } from './snapshotVehicle';
import type { LegVehicleRow } from './vehicleRouting';

interface RouteWarning {
  title?: string;
  code?: string;
  severity?: string;
  details?: Array<{ cause?: string; type?: string } & Record<string, unknown>>;
}

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function refreshRoutingQueries(client: ReturnType<typeof useQueryClient>): void {
  for (const key of ['legVehicles', 'legVehiclesForDayMap', 'tourvaneTravelInfo', 'tourvaneSchedule', 'tourFleet']) void client.invalidateQueries({ queryKey: [key] });
}

function Warnings({ warnings }: { warnings: RouteWarning[] }) {
  return (
    <ul className="mt-1 space-y-1 text-xs text-muted-foreground">
      {warnings.map((warning, index) => (
        <li key={index}>
          {warning.title || warning.code || 'Route warning'}
          {warning.severity && warning.severity !== 'info' ? ` · ${warning.severity}` : ''}
          {(warning.details ?? []).map((detail, line) => (
            <div key={line}>· {detail.cause ?? detail.type ?? JSON.stringify(detail)}</div>
          ))}
        </li>
      ))}
    </ul>
  );
}

function VehicleChip({ row, leg, name, kind }: { row: LegVehicleRow; leg: TravelLegRecord; name: string; kind: unknown }) {
  const client = useQueryClient();
  const [busy, setBusy] = useState(false);
  const [showWarnings, setShowWarnings] = useState(false);
  const Icon = vehicleKindMeta(kind).icon;
  const warnings = Array.isArray(row.route_warnings) ? (row.route_warnings as RouteWarning[]) : [];
  const route = async () => {
    const { origin, destination } = appVehicleRouting.legEndpoints(leg);
    if (!origin || !destination) {
      toast.error('Need an origin and destination address', { description: 'Add both to the leg, then try again.' });
      return;
    }
    setBusy(true);
    try {
      await appVehicleRouting.routeLegVehicle({ legVehicleId: row.id, origin, destination });
      toast.success('Route calculated');
    } catch (error) {
      toast.error('Routing failed', { description: errorText(error) });
    } finally {
      setBusy(false);
      refreshRoutingQueries(client);
    }
  };
  return (
    <li className="flex flex-col rounded-md border border-border bg-surface-raised px-2 py-1 text-xs" data-testid="leg-vehicle">
      <span className="flex items-center gap-1.5">
        <Icon className="h-3.5 w-3.5" aria-hidden="true" />
        <span className="font-medium">{name}</span>
        {typeof row.route_duration_sec === 'number' && <span>· {formatRouteDuration(row.route_duration_sec)}</span>}
        {typeof row.route_distance_m === 'number' && <span>· {formatRouteDistance(row.route_distance_m)}</span>}
        {warnings.length > 0 && (
          <Button type="button" variant="ghost" size="icon" className="h-6 w-6" title="View route warnings" aria-label="View route warnings" onClick={() => setShowWarnings((open) => !open)}>
            <AlertTriangle className="h-3.5 w-3.5 text-amber-500" aria-hidden="true" />
          </Button>
        )}
        <Button type="button" variant="ghost" size="sm" className="h-6 px-1.5 text-xs" disabled={busy} onClick={() => void route()}>
          <Route className="mr-1 h-3.5 w-3.5" aria-hidden="true" />
          {row.route_polyline ? 'Recalculate route' : 'Calculate route'}
        </Button>
      </span>
      {showWarnings && <Warnings warnings={warnings} />}
    </li>
  );
}

export function LegVehiclesStrip({ travelInfo, tourId }: { travelInfo: TravelLegRecord; tourId: string; lightMode: boolean }) {
  const rows = useQuery({
    queryKey: ['legVehicles', travelInfo.id],
    queryFn: () => appVehicleRoutingPort.legVehicles.filter({ travel_info_id: travelInfo.id }),
    staleTime: 60_000,
  });
  const fleet = useQuery({ queryKey: ['tourFleet', tourId], queryFn: () => appVehicleRoutingPort.fleet.filter({ tour_id: tourId }), staleTime: 60_000 });
  const list = rows.data ?? [];
  if (list.length === 0) return null;
  const snapshotOf = (row: LegVehicleRow) => ((fleet.data ?? []).find((entry) => entry.id === row.tour_fleet_id)?.snapshot ?? null) as Partial<VehicleSnapshot> | null;
  const first = list[0] as LegVehicleRow;
  const avoided = avoidedItems({ tolls: first.avoid_tolls, motorways: first.avoid_motorways, ferries: first.avoid_ferries });
  return (
    <div className="mt-2 flex flex-col gap-1" data-testid="leg-vehicles-strip">
      <div className="flex flex-wrap items-center gap-1.5">
        <span className="text-xs font-medium text-muted-foreground">Vehicles:</span>
        <ul className="flex flex-wrap gap-1.5">
          {list.map((row) => (
            <VehicleChip key={row.id} row={row} leg={travelInfo} name={snapshotOf(row)?.name || 'Vehicle'} kind={snapshotOf(row)?.vehicle_type} />
          ))}
        </ul>
      </div>
      {avoided.length > 0 && <p className="text-xs text-muted-foreground">Avoiding {avoided.join(', ')}</p>}
    </div>
  );
}
