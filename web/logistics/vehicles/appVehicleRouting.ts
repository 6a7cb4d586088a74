// The application's vehicle routing: the local store's tables, the routing function (refused at once
// offline, its own error text on failure) and a direct backend read of a leg for "Route all".
import { EDGE_FUNCTIONS_OFFLINE_MESSAGE, orThrow, remoteActions } from '../../backend/remoteActions';
import { deviceReportsOnline } from '../../backend/forceOffline';
import { invokeEdgeFunction } from '../../backend/edgeFunctionInvoker';
import { entities } from '../../store/entities';
import type { TravelLegRecord } from '../../store/entityMap';
import { createVehicleRouting, type VehicleRoutingPort } from './vehicleRouting';

function requireOnline(): void {
  if (!deviceReportsOnline()) throw new Error(EDGE_FUNCTIONS_OFFLINE_MESSAGE);
}

export const appVehicleRoutingPort: VehicleRoutingPort = {
  legs: entities.TourvaneTravelInfo,
  scheduleItems: entities.TourvaneScheduleItem,
  fleet: entities.TourFleet,
  legVehicles: entities.TravelLegVehicle,
  requireOnline,
  async hereRoute(body) {
    if (!deviceReportsOnline()) return { data: null, error: { message: EDGE_FUNCTIONS_OFFLINE_MESSAGE } };
    return invokeEdgeFunction('here-route', body);
  },
  async readLegFromBackend(legId) {
    requireOnline();
    return orThrow(await remoteActions.readOne<TravelLegRecord>('tourvane_travel_info', legId, '*', 'Routing the leg'));
  },
};

export const appVehicleRouting = createVehicleRouting(appVehicleRoutingPort);
