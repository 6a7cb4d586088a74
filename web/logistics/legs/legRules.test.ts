// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { TravelLegRecord } from '../../store/entityMap';
import { arrivalAfter } from './legArrival';
import { chooseMode, EMPTY_LEG_FORM, formatLegDuration, highlightedMode, legFormFromRecord, legRecordFromForm, toggleVehicle, type FleetVehicle, type LegFormValues } from './legForm';
import { sortLegs } from './legOrder';

const leg = (fields: Partial<TravelLegRecord>) => ({ id: 'x', created_at: '', updated_at: '', ...fields }) as TravelLegRecord;

describe('the order of a day\'s legs', () => {
  it('goes by departure day, then by departure time as text, a missing time first', () => {
    const legs = [
      leg({ id: 'after', departure_date_offset: 'day_after', departure_time: '01:00' }),
      leg({ id: 'late', departure_date_offset: 'day_of', departure_time: '22:00' }),
      leg({ id: 'unknown-offset', departure_date_offset: 'someday', departure_time: '09:00' }),
      leg({ id: 'no-time', departure_date_offset: null, departure_time: null }),
      leg({ id: 'before', departure_date_offset: 'day_before', departure_time: '23:00' }),
    ];
    expect(sortLegs(legs).map((l) => l.id)).toEqual(['before', 'no-time', 'unknown-offset', 'late', 'after']);
  });
});

describe('the form\'s arrival', () => {
  it.each([
    ['23:30', 'day_of', 90, '01:00', 'day_after'],
    ['23:30', 'day_before', 90, '01:00', 'day_of'],
    ['23:30', 'day_after', 90, '01:00', 'day_after'],
    ['10:00', 'day_of', 50 * 60, '12:00', 'day_after'],
    ['10:00', 'day_before', 120, '12:00', 'day_before'],
    ['00:00', 'day_of', 1440, '00:00', 'day_after'],
  ] as const)('%s %s + %i min → %s %s', (departure, offset, minutes, time, day) => {
    expect(arrivalAfter(departure, minutes, offset)).toEqual({ arrivalTime: time, arrivalOffset: day });
  });

  it.each([['', 60], ['10:00', null], ['25:00', 60]] as const)('has none for departure %j and duration %j', (departure, minutes) => {
    expect(arrivalAfter(departure, minutes, 'day_of')).toBeNull();
  });
});

describe('the mode buttons and fleet chips', () => {
  const fleet: FleetVehicle[] = [
    { id: 'coach', snapshot: { name: 'Nightliner', vehicle_type: 'coach', default_avoid_tolls: true, default_avoid_ferries: true } },
    { id: 'van', snapshot: { name: 'Sprinter', vehicle_type: 'van', default_avoid_motorways: true } },
    { id: 'odd', snapshot: { vehicle_type: 'hovercraft' } },
  ];

  it.each([
    ['flight', [], 'flight'],
    ['bus', [], 'road'],
    ['road', [], 'road'],
    ['other', ['coach'], 'road'],
    ['other', [], 'other'],
    ['car_hire', [], 'other'],
  ] as const)('type %s with vehicles %j highlights %s', (type, vehicles, mode) => {
    expect(highlightedMode({ travel_type: type, vehicle_ids: [...vehicles] })).toBe(mode);
  });

  it('Road without a vehicle saves as "other"; a coach as first vehicle saves "bus" with its default avoidances', () => {
    const road = chooseMode(EMPTY_LEG_FORM, 'road');
    expect(road.travel_type).toBe('road');
    expect(legRecordFromForm(road, { tourId: 't', venueId: 'd', date: '2026-06-10', userId: 'u' }).travel_type).toBe('other');

    const coach = toggleVehicle(road, 'coach', fleet);
    expect(coach).toMatchObject({ travel_type: 'bus', vehicle_ids: ['coach'], leg_avoid_tolls: true, leg_avoid_motorways: false, leg_avoid_ferries: true });
    expect(legRecordFromForm(coach, { tourId: 't', venueId: 'd', date: null, userId: 'u' }).travel_type).toBe('bus');

    const both = toggleVehicle(coach, 'van', fleet);
    expect(both).toMatchObject({ travel_type: 'bus', vehicle_ids: ['coach', 'van'], leg_avoid_motorways: false });
    expect(toggleVehicle(both, 'coach', fleet)).toMatchObject({ travel_type: 'splitter_van', vehicle_ids: ['van'] });
    expect(toggleVehicle(EMPTY_LEG_FORM, 'odd', fleet).travel_type).toBe('other');
    expect(chooseMode(both, 'train')).toMatchObject({ travel_type: 'train', vehicle_ids: [], leg_avoid_tolls: false, leg_avoid_ferries: false });
    expect(chooseMode(both, 'road')).toBe(both);
  });
});

describe('saving and loading the form', () => {
  const context = { tourId: 'tour', venueId: 'day', date: '2026-06-10', userId: 'me' };

  it('stores empty texts, times and duration as null, no users for everyone, the uploader and the show date', () => {
    const form: LegFormValues = { ...EMPTY_LEG_FORM, travel_type: 'train', visible_user_ids: ['someone'], origin_name: 'Paris Nord' };
    expect(legRecordFromForm(form, context)).toMatchObject({
      tour_id: 'tour',
      venue_id: 'day',
      date: '2026-06-10',
      travel_type: 'train',
      flight_number: null,
      airline_name: null,
      booking_reference: null,
      departure_time: null,
      arrival_time: null,
      estimated_duration_minutes: null,
      origin_name: 'Paris Nord',
      departure_timezone: 'CET',
      departure_date_offset: 'day_of',
      visibility_mode: 'everyone',
      visible_user_ids: [],
      uploaded_by: 'me',
    });
    const record = legRecordFromForm(form, context);
    for (const formOnly of ['vehicle_ids', 'leg_avoid_tolls', 'manual_arrival_override']) expect(record).not.toHaveProperty(formOnly);
  });

  it('loads a stored leg with defaults for missing values and a manual arrival exactly when it has one', () => {
    const loaded = legFormFromRecord(leg({ travel_type: 'flight', arrival_time: '13:00', departure_timezone: null, visibility_mode: 'selected_users', visible_user_ids: ['a'] }));
    expect(loaded).toMatchObject({ travel_type: 'flight', departure_timezone: 'CET', arrival_date_offset: 'day_of', manual_arrival_override: true, visible_user_ids: ['a'], origin_name: '' });
    expect(legFormFromRecord(leg({})).manual_arrival_override).toBe(false);
  });

  it.each([[45, '45m'], [60, '1h 0m'], [90, '1h 30m'], [480, '8h 0m']])('shows %i minutes as %s', (minutes, text) => {
    expect(formatLegDuration(minutes)).toBe(text);
  });
});
