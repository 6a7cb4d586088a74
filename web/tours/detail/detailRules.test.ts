// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { tourDetailAccess, type DetailViewer } from './detailAccess';
import { litresText, milesFromMetres, milesText, poundsText, routeTotals, routeVenues, venueQuery } from './routeEstimate';
import { filterPlans, groupByDay, longDay, planFigures } from './travelPlanList';

describe('route estimate', () => {
  it('a route of 160934.4 m is 100.0 miles, 18.9 litres and £15.00 of tolls', () => {
    const totals = routeTotals([{ from: 'Leeds', to: 'York', miles: milesFromMetres(160934.4), line: [] }]);
    expect(milesText(totals.totalMiles)).toBe('100.0 miles');
    expect(litresText(totals.litres)).toBe('18.9 litres');
    expect(poundsText(totals.tolls)).toBe('£15.00');
  });

  it.each([
    [[], '0.0 miles', '0.0 litres', '£0.00'],
    [[40, 60], '100.0 miles', '18.9 litres', '£15.00'],
    [[12345.6], '12345.6 miles', '2338.5 litres', '£1,851.84'],
  ])('legs of %j miles sum to %s, %s, %s', (miles, total, litres, tolls) => {
    const totals = routeTotals(miles.map((m) => ({ from: 'a', to: 'b', miles: m, line: [] })));
    expect([milesText(totals.totalMiles), litresText(totals.litres), poundsText(totals.tolls)]).toEqual([total, litres, tolls]);
  });

  it('orders venues by date, then by order, and asks the geocoder by address or by name, city and country', () => {
    const venues = [
      { id: 'c', date: '2026-06-02', order: 0 },
      { id: 'b', date: '2026-06-01', order: 2 },
      { id: 'a', date: '2026-06-01', order: 1 },
    ];
    expect(routeVenues(venues).map((venue) => venue.id)).toEqual(['a', 'b', 'c']);
    expect(venueQuery({ id: 'x', name: 'Astra', city: 'Berlin', country: 'DE', address: '  ' })).toBe('Astra, Berlin, DE');
    expect(venueQuery({ id: 'x', name: 'Astra', city: '', country: null, address: ' Revaler Str. 99 ' })).toBe('Revaler Str. 99');
  });
});

describe('detail page access', () => {
  const viewer = (overrides: Partial<DetailViewer>): DetailViewer => ({ email: 'me@x.test', role: 'user', privileged: false, grants: [], ...overrides });
  const tour = { artist_id: 'owls', artist_name: ' The Owls ', assigned_users: ['Crew@X.test'] };
  it.each([
    ['profile admin', viewer({ role: 'admin' }), true, true],
    ['privileged user (developer or super admin)', viewer({ privileged: true }), true, false],
    ['editor grant', viewer({ grants: [{ artist_name: 'the owls', permission_level: 'editor' }] }), true, true],
    ['viewer grant', viewer({ grants: [{ artist_name: 'THE OWLS', permission_level: 'viewer' }] }), true, false],
    ['editor grant by artist id', viewer({ grants: [{ artist_id: 'owls', permission_level: 'editor' }] }), true, true],
    ['grant of another artist', viewer({ grants: [{ artist_name: 'Larks', permission_level: 'editor' }] }), false, false],
    ['assigned user', viewer({ email: 'crew@x.test' }), true, false],
    ['stranger', viewer({}), false, false],
  ])('%s: open %s, edit %s', (_who, who, canOpen, canEdit) => {
    expect(tourDetailAccess(who, tour)).toEqual({ canOpen, canEdit });
  });
});

describe('travel plans', () => {
  const plans = [
    { id: '1', crew_name: 'Ann', travel_method: 'flight', departs_at: '2026-06-01T23:30' },
    { id: '2', crew_name: 'Bo', travel_method: 'train', departs_at: '2026-06-02T00:15' },
    { id: '3', crew_name: 'Ann', travel_method: 'flight', departs_at: '2026-06-01T08:05' },
  ];

  it('groups by departure day, days ascending and plans by time', () => {
    expect(groupByDay(plans).map((group) => [group.day, group.plans.map((plan) => plan.id)])).toEqual([
      ['2026-06-01', ['3', '1']],
      ['2026-06-02', ['2']],
    ]);
    expect(longDay('2026-06-01')).toBe('Monday, June 1, 2026');
  });

  it.each([
    [{ traveller: '', method: '', day: '' }, ['1', '2', '3'], { flights: 2, trains: 1, travelers: 2, dates: 'Jun 1 - Jun 2' }],
    [{ traveller: 'Ann', method: '', day: '' }, ['1', '3'], { flights: 2, trains: 0, travelers: 1, dates: 'Jun 1' }],
    [{ traveller: '', method: 'train', day: '' }, ['2'], { flights: 0, trains: 1, travelers: 1, dates: 'Jun 2' }],
    [{ traveller: '', method: '', day: '2026-06-03' }, [], { flights: 0, trains: 0, travelers: 0, dates: 'No dates' }],
  ])('filters %j', (filters, ids, figures) => {
    const shown = filterPlans(plans, filters);
    expect(shown.map((plan) => plan.id)).toEqual(ids);
    expect(planFigures(shown)).toEqual(figures);
  });
});
