// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { decodeFlexiblePolyline } from './decodeFlexiblePolyline';
import { formatRouteDistance, formatRouteDuration, vehicleAvoidsLine, vehicleSpecLine } from './routeFormat';
import { isSnapshotStale, routeAvoidance, routeVehicleProfile, snapshotVehicle, FLEET_SNAPSHOT_FIELDS } from './snapshotVehicle';

const FRANKFURT = [
  [50.10228, 8.69821],
  [50.10201, 8.69567],
  [50.10063, 8.6915],
  [50.09878, 8.68752],
];

describe('decodeFlexiblePolyline', () => {
  it.each([
    ['two dimensions', 'BFoz5xJ67i1B1B7PzIhaxL7Y', FRANKFURT],
    ['a third dimension, read and dropped', 'BlBoz5xJ67i1BU1B7PUzIhaUxL7YU', FRANKFURT],
    ['an empty text', '', []],
    ['no text at all', null, []],
    ['only a version', 'B', []],
  ])('%s', (_, text, points) => {
    expect(decodeFlexiblePolyline(text)).toEqual(points);
  });
});

describe('route and vehicle lines', () => {
  it.each([
    [14700, '4h 5m'],
    [11400, '3h 10m'],
    [300, '5m'],
    [3600, '1h 0m'],
  ])('duration of %i s reads %s', (seconds, text) => {
    expect(formatRouteDuration(seconds)).toBe(text);
  });

  it.each([
    [123456, '123 km'],
    [499, '0 km'],
  ])('distance of %i m reads %s', (metres, text) => {
    expect(formatRouteDistance(metres)).toBe(text);
  });

  it.each([
    [{ vehicle_type: 'van', height_m: 2.5, width_m: 2, length_m: 6, weight_t: 3.5, axles: 2, has_trailer: true }, 'Van · 2.5m × 2m × 6m · 3.5t · 2 ax · + trailer'],
    [{ vehicle_type: 'artic', height_m: 4, width_m: null, length_m: 16, weight_t: 40 }, 'Artic · 40t'],
    [{ vehicle_type: 'hovercraft' }, 'Van'],
    [{ vehicle_type: 'coach', axles: 3, has_trailer: false }, 'Coach · 3 ax'],
  ])('spec line of %j', (vehicle, line) => {
    expect(vehicleSpecLine(vehicle)).toBe(line);
  });

  it.each([
    [{ default_avoid_tolls: true, default_avoid_ferries: true }, 'Avoids: tolls, ferries'],
    [{ default_avoid_motorways: false }, ''],
  ])('avoidance line of %j', (vehicle, line) => {
    expect(vehicleAvoidsLine(vehicle)).toBe(line);
  });
});

describe('fleet snapshots', () => {
  const library = { id: 'veh-1', name: 'Splitter', vehicle_type: 'van', height_m: 2.5, has_trailer: true, artist_id: 'a1' };

  it('freezes the twelve fields, missing ones as null, with its time and source', () => {
    const snapshot = snapshotVehicle(library, new Date('2026-05-01T10:00:00Z'));
    expect(Object.keys(snapshot)).toEqual([...FLEET_SNAPSHOT_FIELDS, 'snapshotted_at', 'source_artist_vehicle_id']);
    expect(snapshot).toMatchObject({ name: 'Splitter', width_m: null, axles: null, snapshotted_at: '2026-05-01T10:00:00.000Z', source_artist_vehicle_id: 'veh-1' });
  });

  it.each([
    ['unchanged library', {}, false],
    ['a changed height', { height_m: 3 }, true],
    ['a field the snapshot lacks, still missing', { width_m: undefined }, false],
    ['a renamed vehicle', { name: 'Splitter 2' }, true],
  ])('%s', (_, change, stale) => {
    const snapshot = snapshotVehicle(library);
    expect(isSnapshotStale(snapshot, { ...library, ...change })).toBe(stale);
  });

  it('is never stale once the library vehicle is gone', () => {
    expect(isSnapshotStale(snapshotVehicle(library), null)).toBe(false);
  });

  it('routes with the snapshot: numbers or null, the leg overriding the default avoidances', () => {
    const snapshot = snapshotVehicle({ ...library, default_avoid_tolls: true, default_avoid_ferries: true });
    expect(routeVehicleProfile(snapshot)).toEqual({ type: 'van', height_m: 2.5, width_m: null, length_m: null, weight_t: null, axles: null, has_trailer: true });
    expect(routeVehicleProfile(null).type).toBe('van');
    expect(routeAvoidance({ avoid_tolls: false, avoid_motorways: true, avoid_ferries: null }, snapshot)).toEqual({ tolls: false, motorways: true, ferries: true });
  });
});
