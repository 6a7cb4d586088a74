// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { EMPTY_LEG_FORM } from '../legs/legForm';
import { loadLegVehicles, saveLegFromForm } from './saveLeg';
import { memoryTravelStore } from './testing/memoryTravelStore';

const context = { tourId: 'tour', venueId: 'day', date: '2026-06-10', userId: 'me' };
const roadForm = { ...EMPTY_LEG_FORM, travel_type: 'bus', vehicle_ids: ['coach'], origin_name: 'A', destination_name: 'B' };

function routing(overrides: Record<string, unknown> = {}) {
  return {
    requestLegRoute: vi.fn(),
    syncLegVehicles: vi.fn(async () => ({ addedIds: [] as string[] })),
    routeLegVehicles: vi.fn(async () => undefined),
    syncLegTimes: vi.fn(async () => ({ changed: true, minutes: 300, arrivalTime: '15:00' })),
    ...overrides,
  };
}

describe('the vehicle steps after a save', () => {
  it('syncs the times alone when every row is routed already', async () => {
    const { store, tables } = memoryTravelStore();
    const steps = routing();
    Object.assign(store, { vehicleRouting: steps });
    tables.legs.seed({ id: 'leg', tour_id: 'tour', venue_id: 'day' });
    tables.legVehicles.seed({ id: 'row', travel_info_id: 'leg', tour_fleet_id: 'coach', route_polyline: 'BF...', route_duration_sec: 18000 });
    const saved = await saveLegFromForm(roadForm, 'leg', context, store);
    expect(steps.routeLegVehicles).not.toHaveBeenCalled();
    expect(steps.syncLegTimes).toHaveBeenCalledWith('leg');
    expect(saved.timesChanged).toBe(true);
  });

  it('keeps the saved leg when the vehicle step fails, and logs it', async () => {
    const { store, tables } = memoryTravelStore();
    Object.assign(store, { vehicleRouting: routing({ syncLegVehicles: vi.fn(() => Promise.reject(new Error('offline'))) }) });
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const saved = await saveLegFromForm(roadForm, null, context, store);
    expect(tables.legs.rows.get(saved.leg.id)).toMatchObject({ travel_type: 'bus' });
    expect(logged).toHaveBeenCalledWith('[TourvaneTravelInfo] Vehicle assignment sync failed:', 'offline');
    logged.mockRestore();
  });

  it('loads a leg\'s vehicles, avoidances of the first row and the longest route', async () => {
    const { store, tables } = memoryTravelStore();
    tables.legVehicles.seed(
      { travel_info_id: 'leg', tour_fleet_id: 'van', avoid_tolls: true, route_polyline: 'x', route_duration_sec: 3000 },
      { travel_info_id: 'leg', tour_fleet_id: 'truck', avoid_ferries: true, route_polyline: 'y', route_duration_sec: 4210 },
    );
    expect(await loadLegVehicles('leg', EMPTY_LEG_FORM, store)).toMatchObject({ vehicle_ids: ['van', 'truck'], leg_avoid_tolls: true, leg_avoid_ferries: false, estimated_duration_minutes: 70 });
    expect(await loadLegVehicles('none', EMPTY_LEG_FORM, store)).toBe(EMPTY_LEG_FORM);
  });
});
