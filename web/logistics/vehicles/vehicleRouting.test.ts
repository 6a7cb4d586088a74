// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { MemoryTable } from '../sections/testing/memoryTravelStore';
import { routeAllLegs, routeAllNotice } from './routeAll';
import { snapshotVehicle } from './snapshotVehicle';
import { createVehicleRouting, legEndpoints, legTimesFromRoutes, type VehicleRoutingPort } from './vehicleRouting';

const OFFLINE = 'Offline — edge functions require internet';

function world(options: { online?: boolean; backendLegs?: 'fail' } = {}) {
  const tables = { legs: new MemoryTable('leg'), scheduleItems: new MemoryTable('item'), fleet: new MemoryTable('fleet'), legVehicles: new MemoryTable('row') };
  const hereRoute = vi.fn(async (body: Record<string, unknown>) => {
    const vehicle = body.vehicle as { height_m: number | null };
    return { data: { polyline: 'BFoz5xJ67i1B1B7PzIhaxL7Y', duration_sec: vehicle.height_m === 4 ? 14700 : 11400, distance_m: 123456, warnings: [] }, error: null };
  });
  const port = {
    legs: tables.legs.api,
    scheduleItems: tables.scheduleItems.api,
    fleet: tables.fleet.api,
    legVehicles: tables.legVehicles.api,
    hereRoute,
    requireOnline: () => {
      if (options.online === false) throw new Error(OFFLINE);
    },
    readLegFromBackend: vi.fn(async (id: string) => {
      if (options.backendLegs === 'fail') throw new Error('connection reset');
      return tables.legs.rows.get(id) ?? null;
    }),
  } as unknown as VehicleRoutingPort;
  tables.fleet.seed(
    { id: 'van', tour_id: 'tour', snapshot: snapshotVehicle({ id: 'v1', name: 'Van', height_m: 2.5 }) },
    { id: 'truck', tour_id: 'tour', snapshot: snapshotVehicle({ id: 'v2', name: 'Truck', height_m: 4, default_avoid_tolls: true }) },
  );
  return { tables, port, hereRoute, routing: createVehicleRouting(port) };
}

const road = (departure: string, id = 'leg') => ({
  id,
  tour_id: 'tour',
  travel_type: 'gear_van',
  origin_name: 'Oslo Spektrum',
  destination_address: 'Avenyn 1, Gothenburg',
  departure_time: departure,
  departure_date_offset: 'day_of',
  linked_schedule_item_id: 'item-1',
});

describe('a road leg with two vehicles', () => {
  it.each([
    ['10:00', '14:05', 'day_of'],
    ['22:00', '02:05', 'day_after'],
  ])('departing %s takes the slowest route: 245 minutes, arriving %s %s, the schedule item following', async (departure, arrival, offset) => {
    const { tables, routing, hereRoute } = world();
    tables.legs.seed(road(departure));
    tables.scheduleItems.seed({ id: 'item-1', start_time: departure });
    const { addedIds } = await routing.syncLegVehicles('leg', ['van', 'truck'], { avoid_tolls: false, avoid_motorways: false, avoid_ferries: false });
    await routing.routeLegVehicles(tables.legs.rows.get('leg') as never, addedIds);
    expect(hereRoute).toHaveBeenCalledTimes(2);
    expect(hereRoute.mock.calls.map(([body]) => body.origin)).toEqual([{ address: 'Oslo Spektrum' }, { address: 'Oslo Spektrum' }]);
    expect(tables.legs.rows.get('leg')).toMatchObject({ estimated_duration_minutes: 245, arrival_time: arrival, arrival_date_offset: offset });
    expect(tables.scheduleItems.rows.get('item-1')).toMatchObject({ estimated_duration_minutes: 245, end_time: arrival });
  });

  it('clears the routes of kept vehicles whose avoidances changed, and drops vehicles no longer chosen', async () => {
    const { tables, routing } = world();
    tables.legVehicles.seed(
      { id: 'kept', travel_info_id: 'leg', tour_fleet_id: 'van', route_polyline: 'x', route_duration_sec: 60, avoid_tolls: false },
      { id: 'gone', travel_info_id: 'leg', tour_fleet_id: 'truck', route_polyline: 'x' },
    );
    const answer = await routing.syncLegVehicles('leg', ['van'], { avoid_tolls: true, avoid_motorways: false, avoid_ferries: false });
    expect(answer).toEqual({ addedIds: [], avoidancesChanged: true, keptIds: ['kept'] });
    expect(tables.legVehicles.rows.get('kept')).toMatchObject({ avoid_tolls: true, route_polyline: null, route_duration_sec: null });
    expect(tables.legVehicles.rows.has('gone')).toBe(false);
  });

  it.each([
    [{ origin: null, destination: { address: 'B' } }, 'origin and destination required'],
    [{ origin: { address: '  ' }, destination: { address: 'B' } }, 'Set an address or coordinates for both origin and destination'],
  ])('refuses to ask for a route with %j', async (ends, message) => {
    const { routing, hereRoute } = world();
    await expect(routing.requestLegRoute({ ...ends, snapshot: null, override: null })).rejects.toThrow(message);
    expect(hereRoute).not.toHaveBeenCalled();
  });

  it('answers the routing function’s own error text', async () => {
    const { routing, hereRoute } = world();
    hereRoute.mockResolvedValueOnce({ data: null, error: { message: 'The routing provider is not configured (set TOURVANE_ROUTING_PROVIDER_URL)' } } as never);
    await expect(routing.requestLegRoute({ origin: 'A', destination: 'B', snapshot: null, override: null })).rejects.toThrow(/TOURVANE_ROUTING_PROVIDER_URL/);
  });

  it.each([
    [{ origin_latitude: 59.9, origin_longitude: 10.7, origin_address: 'x', destination_name: ' Ullevi ' }, { lat: 59.9, lng: 10.7 }, { address: 'Ullevi' }],
    [{ origin_latitude: 59.9, origin_address: ' Karl Johans gate ' }, { address: 'Karl Johans gate' }, null],
  ])('leg ends of %j', (leg, origin, destination) => {
    expect(legEndpoints(leg as never)).toEqual({ origin, destination });
  });

  it('has no time to take without a routed vehicle, and keeps the stored arrival without a departure', () => {
    expect(legTimesFromRoutes({ departure_time: '10:00' } as never, [{ route_duration_sec: null }])).toBeNull();
    expect(legTimesFromRoutes({ arrival_time: '12:00' } as never, [{ route_duration_sec: 3600 }])).toEqual({ minutes: 60, arrivalTime: '12:00', arrivalOffset: null });
  });
});

describe('Route all', () => {
  it('removes a row whose leg the backend says is gone, then has nothing left to do', async () => {
    const { tables, port, routing } = world();
    tables.legVehicles.seed({ id: 'orphan', travel_info_id: 'deleted-leg', tour_fleet_id: 'van' });
    const first = await routeAllLegs(port, routing, ['van', 'truck']);
    expect(routeAllNotice(first)).toEqual({ ok: true, title: '1 orphan removed' });
    expect(tables.legVehicles.rows.has('orphan')).toBe(false);
    expect(routeAllNotice(await routeAllLegs(port, routing, ['van', 'truck']))).toEqual({ ok: true, title: 'All legs already have routes' });
  });

  it.each([
    ['offline', { online: false }],
    ['when the backend cannot be read', { backendLegs: 'fail' as const }],
  ] as const)('deletes nothing %s', async (_, options: { online?: boolean; backendLegs?: 'fail' }) => {
    const { tables, port, routing } = world(options);
    tables.legVehicles.seed({ id: 'row', travel_info_id: 'leg-not-in-local-store', tour_fleet_id: 'van' });
    const run = routeAllLegs(port, routing, ['van']);
    if (options.online === false) await expect(run).rejects.toThrow(OFFLINE);
    else expect(routeAllNotice(await run)).toEqual({ ok: false, title: 'No routes calculated', description: '1 still failing — first: travel_info lookup failed: connection reset' });
    expect(tables.legVehicles.rows.has('row')).toBe(true);
  });

  it('routes what it can and names what is missing', async () => {
    const { tables, port, routing } = world();
    tables.legs.seed(road('10:00'), { id: 'bare', tour_id: 'tour', origin_name: 'Oslo' });
    tables.legVehicles.seed({ id: 'a', travel_info_id: 'leg', tour_fleet_id: 'van' }, { id: 'b', travel_info_id: 'bare', tour_fleet_id: 'truck' });
    const notice = routeAllNotice(await routeAllLegs(port, routing, ['van', 'truck']));
    expect(notice).toEqual({ ok: false, title: '1 routed', description: '1 still failing — first: missing destination on "Oslo" → "(unnamed)"' });
    expect(tables.legs.rows.get('leg')).toMatchObject({ estimated_duration_minutes: 190 });
  });

  it.each(['Route all', 'the leg form'])('after %s the leg takes its slowest route even when the rows read back lag behind the routes', async (path) => {
    const { tables, port } = world();
    tables.legs.seed(road('10:00'));
    tables.legVehicles.seed({ id: 'a', travel_info_id: 'leg', tour_fleet_id: 'van' }, { id: 'b', travel_info_id: 'leg', tour_fleet_id: 'truck' });
    // Reads answer the rows as they were before routing, as a read from a backend the writes have not reached yet.
    const before = [...tables.legVehicles.rows.values()].map((row) => ({ ...row }));
    const lagging = { ...port, legVehicles: { ...port.legVehicles, filter: async (where: Record<string, unknown>) => (where.travel_info_id ? before : port.legVehicles.filter(where)) } } as VehicleRoutingPort;
    const lagged = createVehicleRouting(lagging);
    if (path === 'Route all') await routeAllLegs(lagging, lagged, ['van', 'truck']);
    else await lagged.routeLegVehicles(tables.legs.rows.get('leg') as never, ['a', 'b']);
    expect(tables.legs.rows.get('leg')).toMatchObject({ estimated_duration_minutes: 245, arrival_time: '14:05' });
  });
});

