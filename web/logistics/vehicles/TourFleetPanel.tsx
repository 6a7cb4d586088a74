// The tour's fleet: vehicles taken from the artist's library with frozen snapshots, a notice when the library
// changed since, refreshing a snapshot (which reroutes its legs), removing a vehicle, and "Route all".
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Plus, RefreshCw, Route, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { reportConfirmed } from '../../foundation/feedback/confirmedOutcome';
import { Button } from '../../foundation/ui/button';
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from '../../foundation/ui/dropdown-menu';
import { toast } from '../../foundation/ui/toaster';
import { entities } from '../../store/entities';
import type { EntityRecord } from '../../store/entityMap';
import { vehicleKindMeta } from '../../teams/artists/vehicleKinds';
import { appVehicleRouting, appVehicleRoutingPort } from './appVehicleRouting';
import { refreshRoutingQueries } from './LegVehiclesStrip';
import { routeAllLegs, routeAllNotice } from './routeAll';
import { vehicleAvoidsLine, vehicleSpecLine } from './routeFormat';
import { isSnapshotStale, snapshotVehicle, type VehicleSnapshot } from './snapshotVehicle';
import type { FleetRow } from './vehicleRouting';

type LibraryVehicle = EntityRecord<'ArtistVehicle'>;
const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

async function refreshSnapshot(row: FleetRow): Promise<{ rerouted: number; total: number }> {
  const vehicle = row.artist_vehicle_id ? await entities.ArtistVehicle.get(row.artist_vehicle_id) : null;
  if (!vehicle) throw new Error('Source vehicle no longer exists in artist library');
  await appVehicleRoutingPort.fleet.update(row.id, { snapshot: snapshotVehicle(vehicle) });
  const legRows = await appVehicleRoutingPort.legVehicles.filter({ tour_fleet_id: row.id });
  const rerouted = new Set<string>();
  for (const legRow of legRows) {
    const leg = legRow.travel_info_id ? await appVehicleRoutingPort.legs.get(legRow.travel_info_id) : null;
    const ends = leg ? appVehicleRouting.legEndpoints(leg) : null;
    if (!leg || !ends?.origin || !ends.destination) continue;
    try {
      await appVehicleRouting.routeLegVehicle({ legVehicleId: legRow.id, origin: ends.origin, destination: ends.destination });
      rerouted.add(leg.id);
    } catch (error) {
      console.error('[TourFleetPanel] Reroute failed for leg', legRow.id, errorText(error));
    }
  }
  for (const legId of rerouted) await appVehicleRouting.syncLegTimes(legId);
  return { rerouted: rerouted.size, total: legRows.length };
}

function FleetCard({ row, library, onChanged }: { row: FleetRow; library: LibraryVehicle[]; onChanged: () => void }) {
  const snapshot = (row.snapshot ?? {}) as Partial<VehicleSnapshot>;
  const source = library.find((vehicle) => vehicle.id === row.artist_vehicle_id);
  const stale = isSnapshotStale(snapshot, source);
  const Icon = vehicleKindMeta(snapshot.vehicle_type).icon;
  const avoids = vehicleAvoidsLine(snapshot);
  const refresh = async () => {
    try {
      const { rerouted, total } = await refreshSnapshot(row);
      toast.success('Snapshot refreshed', total ? { description: `${rerouted}/${total} legs rerouted` } : undefined);
    } catch (error) {
      toast.error('Refresh failed', { description: errorText(error) });
    }
    onChanged();
  };
  const remove = async () => {
    await reportConfirmed(() => appVehicleRoutingPort.fleet.delete(row.id), {
      success: () => toast.success('Vehicle removed from tour'),
      failure: (message) => toast.error('Could not remove the vehicle', { description: message }),
    });
    onChanged();
  };
  return (
    <li className="flex flex-col gap-1 rounded-lg border border-border bg-surface p-3 text-sm" data-testid="fleet-card">
      <div className="flex items-center gap-2">
        <Icon className="h-4 w-4 text-primary" aria-hidden="true" />
        <span className="font-medium">{snapshot.name || '(unnamed)'}</span>
        {snapshot.vehicle_reg && <span className="text-muted-foreground">{snapshot.vehicle_reg}</span>}
        <span className="ml-auto flex gap-1">
          {stale && (
            <Button type="button" variant="ghost" size="icon" title="Refresh snapshot from artist library" aria-label="Refresh snapshot from artist library" onClick={() => void refresh()}>
              <RefreshCw className="h-4 w-4" aria-hidden="true" />
            </Button>
          )}
          <Button type="button" variant="ghost" size="icon" title="Remove from tour" aria-label="Remove from tour" onClick={() => void remove()}>
            <Trash2 className="h-4 w-4" aria-hidden="true" />
          </Button>
        </span>
      </div>
      <span className="text-muted-foreground">{vehicleSpecLine(snapshot)}</span>
      {avoids && <span className="text-muted-foreground">{avoids}</span>}
      {stale && <span className="text-amber-600 dark:text-amber-400">Artist library has been edited since — refresh to apply.</span>}
    </li>
  );
}

export function TourFleetPanel({ tourId, artistId, showTitle = true }: { tourId: string; artistId: string; lightMode?: boolean; showTitle?: boolean }) {
  const client = useQueryClient();
  const [routing, setRouting] = useState(false);
  const library = useQuery({
    queryKey: ['artistVehicles', artistId],
    queryFn: () => entities.ArtistVehicle.filter({ artist_id: artistId }),
    staleTime: 60_000,
    enabled: !!artistId,
  });
  const fleet = useQuery({ queryKey: ['tourFleet', tourId], queryFn: () => appVehicleRoutingPort.fleet.filter({ tour_id: tourId }), staleTime: 60_000 });
  const vehicles = (library.data ?? []).filter((vehicle) => !vehicle.is_archived);
  const rows = fleet.data ?? [];
  const onOffer = vehicles.filter((vehicle) => !rows.some((row) => row.artist_vehicle_id === vehicle.id));
  const changed = () => refreshRoutingQueries(client);

  const add = async (vehicle: LibraryVehicle) => {
    try {
      await appVehicleRoutingPort.fleet.create({ tour_id: tourId, artist_vehicle_id: vehicle.id, snapshot: snapshotVehicle(vehicle) });
      toast.success('Vehicle added to tour');
    } catch (error) {
      toast.error('Could not add vehicle', { description: errorText(error) });
    }
    changed();
  };
  const routeAll = async () => {
    setRouting(true);
    try {
      const notice = routeAllNotice(await routeAllLegs(appVehicleRoutingPort, appVehicleRouting, rows.map((row) => row.id)));
      (notice.ok ? toast.success : toast.error)(notice.title, notice.description ? { description: notice.description } : undefined);
    } catch (error) {
      toast.error('Route-all failed', { description: errorText(error) });
    } finally {
      setRouting(false);
      changed();
    }
  };

  return (
    <section className="flex flex-col gap-3" data-testid="tour-fleet-panel">
      <header className="flex flex-wrap items-center gap-2">
        {showTitle && <h3 className="text-base font-semibold">Fleet for this tour</h3>}
        <span className="ml-auto flex gap-2">
          {rows.length > 0 && (
            <Button type="button" variant="secondary" size="sm" disabled={routing} title="Calculate HERE routes for every leg on this tour that's missing one" onClick={() => void routeAll()}>
              <Route className="mr-1 h-4 w-4" aria-hidden="true" />
              Route all
            </Button>
          )}
          {vehicles.length === 0 ? (
            <span className="text-sm text-muted-foreground">No vehicles in artist library yet</span>
          ) : onOffer.length === 0 ? (
            <span className="text-sm text-muted-foreground">All artist vehicles added</span>
          ) : (
            <DropdownMenu>
              <DropdownMenuTrigger asChild>
                <Button type="button" size="sm">
                  <Plus className="mr-1 h-4 w-4" aria-hidden="true" /> Add vehicle
                </Button>
              </DropdownMenuTrigger>
              <DropdownMenuContent align="end">
                {onOffer.map((vehicle) => {
                  const Icon = vehicleKindMeta(vehicle.vehicle_type).icon;
                  return (
                    <DropdownMenuItem key={vehicle.id} onSelect={() => void add(vehicle)}>
                      <Icon className="mr-2 h-4 w-4" aria-hidden="true" />
                      {vehicle.name || '(unnamed)'}
                    </DropdownMenuItem>
                  );
                })}
              </DropdownMenuContent>
            </DropdownMenu>
          )}
        </span>
      </header>
      {rows.length === 0 ? (
        <p className="text-sm text-muted-foreground">
          {vehicles.length === 0 ? 'Add vehicles in Artist settings, then pick which are on this tour.' : 'No vehicles on this tour yet. Add one to start assigning per-leg routes.'}
        </p>
      ) : (
        <ul className="flex flex-col gap-2">
          {rows.map((row) => (
            <FleetCard key={row.id} row={row} library={library.data ?? []} onChanged={changed} />
          ))}
        </ul>
      )}
    </section>
  );
}
