// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { dayMapLegs, dayMapLines, dayMapPlaces, dayMapRoutes, dayMapView } from './dayMapPlan';

const POLYLINE = 'BFoz5xJ67i1B1B7PzIhaxL7Y';

describe('the day map', () => {
  const show = { id: 'd1', name: 'Rockefeller', city: 'Oslo', country: 'NO' };
  const stays = [{ id: 's1', property_name: 'Hotel Nord', city: 'Oslo' }];
  const legs = [
    { id: 'fly', travel_type: 'flight', origin_name: 'LHR', destination_name: 'OSL' },
    { id: 'drive', travel_type: 'gear_van', origin_address: 'OSL', destination_address: 'Rockefeller, Oslo, NO' },
    { id: 'half', travel_type: 'car', origin_name: 'Somewhere' },
  ];
  const positions = {
    lhr: { lat: 51.47, lng: -0.45 },
    osl: { lat: 60.19, lng: 11.1 },
    'rockefeller, oslo, no': { lat: 59.91, lng: 10.75 },
    'hotel nord, oslo': { lat: 59.92, lng: 10.74 },
  };

  it('draws a flight as a dashed purple arc and a drive with two routed vehicles as two solid route lines', () => {
    const places = dayMapPlaces(show, [], stays);
    const routes = dayMapRoutes([
      { travel_info_id: 'drive', route_polyline: POLYLINE },
      { travel_info_id: 'drive', route_polyline: POLYLINE },
      { travel_info_id: 'drive', route_polyline: '' },
    ]);
    const lines = dayMapLines(places, dayMapLegs(legs), routes, positions);
    expect(lines.map((line) => [line.colour, line.dashed, line.weight, line.opacity])).toEqual([
      ['#7C3AED', true, 3, 0.9],
      ['#2563EB', false, 4, 0.85],
      ['#A855F7', false, 4, 0.85],
      ['#94A3B8', true, 2, 0.9],
    ]);
    expect(lines[0]?.points.length).toBeGreaterThan(2);
  });

  it.each([
    [{ id: 'd', name: 'TBC', city: 'tbc', country: 'NO' }, [], 'NO', 'Venue'],
    [{ id: 'd', name: '', city: 'Leeds', country: '' }, [{ id: 'v', address: ' 1 Cardigan Rd ' }], '1 Cardigan Rd', 'Leeds'],
  ])('places the venue of %j', (day, details, address, label) => {
    expect(dayMapPlaces(day, details, [])[0]).toMatchObject({ kind: 'venue', address, label });
  });

  it.each([
    [[], null],
    [[{ lat: 1, lng: 2 }], { centre: { lat: 1, lng: 2 }, zoom: 14 }],
    [[{ lat: 1, lng: 2 }, { lat: 3, lng: 4 }], { fit: [{ lat: 1, lng: 2 }, { lat: 3, lng: 4 }] }],
  ])('views %j', (points, view) => {
    expect(dayMapView(points)).toEqual(view);
  });
});
