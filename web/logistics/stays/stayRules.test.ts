// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { StayRecord } from '../../store/entityMap';
import { copiedStay } from './copyStay';
import { fetchHotelDistance, formatTravelMinutes, hotelDistanceParts } from './hotelDistance';
import { hiddenStaysForDay, staysForDay } from './staysForDay';

const stay = (fields: Partial<StayRecord>) => ({ id: 's1', created_at: '', updated_at: '', tour_id: 'tour', ...fields }) as StayRecord;

describe('copying a stay to another show date', () => {
  const original = stay({ venue_id: 'jun10', property_name: 'Hotel Nord', address: '1 Nord', check_in_date: '2026-06-10', check_out_date: '2026-06-13', number_of_rooms: 4, excluded_dates: '2026-06-11', latitude: 59.9, visibility_mode: 'selected_users', visible_user_ids: ['v'] });

  it('checks in on the chosen date and keeps the number of nights', () => {
    const copy = copiedStay(original, { id: 'jun20', date: '2026-06-20', tour_id: 'tour' });
    expect(copy).toEqual({
      tour_id: 'tour',
      venue_id: 'jun20',
      property_name: 'Hotel Nord',
      address: '1 Nord',
      city: undefined,
      country: undefined,
      phone: undefined,
      website: undefined,
      booking_reference: undefined,
      notes: undefined,
      number_of_rooms: 4,
      visibility_mode: 'selected_users',
      visible_user_ids: ['v'],
      check_in_date: '2026-06-20',
      check_out_date: '2026-06-23',
    });
    const all = [original, { ...(copy as StayRecord), id: 's2' }];
    expect(staysForDay(all, 'jun11', '2026-06-11').map((s) => s.id)).toEqual([]);
    expect(staysForDay(all, 'jun12', '2026-06-12').map((s) => s.id)).toEqual(['s1']);
    expect(staysForDay(all, 'jun22', '2026-06-22').map((s) => s.id)).toEqual(['s2']);
  });

  it('keeps missing dates missing, across a change to summer time too', () => {
    expect(copiedStay(stay({ check_in_date: null, check_out_date: '2026-06-13' }), { id: 'd', date: '2026-06-20' })).toMatchObject({ check_in_date: null, check_out_date: '2026-06-13' });
    expect(copiedStay(stay({ check_in_date: '2026-06-10', check_out_date: null }), { id: 'd', date: '2026-06-20' })).toMatchObject({ check_in_date: '2026-06-20', check_out_date: null });
    expect(copiedStay(stay({ check_in_date: '2026-03-27', check_out_date: '2026-03-30' }), { id: 'd', date: '2026-03-28' })).toMatchObject({ check_in_date: '2026-03-28', check_out_date: '2026-03-31' });
  });
});

describe('the stays of a day', () => {
  it('shows a stay from 10 to 13 June on 10, 11 and 12 June, inherited after the first, and hides it where excluded', () => {
    const booked = stay({ venue_id: 'jun10', check_in_date: '2026-06-10', check_out_date: '2026-06-13' });
    const days = [['jun10', '2026-06-10'], ['jun11', '2026-06-11'], ['jun12', '2026-06-12'], ['jun13', '2026-06-13']];
    expect(days.map(([id, date]) => staysForDay([booked], id, date).map((s) => s.isInherited))).toEqual([[false], [true], [true], []]);
    const hidden = { ...booked, excluded_dates: '2026-06-11' };
    expect(days.map(([id, date]) => staysForDay([hidden], id, date).length)).toEqual([1, 0, 1, 0]);
    expect(days.map(([id, date]) => hiddenStaysForDay([hidden], id, date).length)).toEqual([0, 1, 0, 0]);
  });
});

describe('the hotel\'s distance from the venue', () => {
  const directions = (answers: Record<string, { data: unknown; error: { message: string } | null }>) => async (body: Record<string, unknown>) => answers[String(body.mode)];

  it('asks walking and driving and reads the line in km or miles by the budget currency', async () => {
    const result = await fetchHotelDistance('Hotel', 'Venue', directions({
      walking: { data: { duration_minutes: 10, distance_km: 0.9 }, error: null },
      driving: { data: { duration_minutes: 4, distance_km: 0.8 }, error: null },
    }));
    expect(result).toEqual({ walkingMinutes: 10, drivingMinutes: 4, distanceKm: 0.8, distanceMi: 0.5 });
    expect(hotelDistanceParts(result, 'EUR')).toEqual(['0.8 km from venue', '10 min walk', '4 min drive']);
    expect(hotelDistanceParts(result, 'USD')).toEqual(['0.5 mi from venue', '10 min walk', '4 min drive']);
    expect(hotelDistanceParts(result, null)[0]).toBe('0.5 mi from venue');
    expect(hotelDistanceParts({ ...result, walkingMinutes: 25 }, 'EUR')).toEqual(['0.8 km from venue', '4 min drive']);
  });

  it('takes one answer with minutes, and fails with the walking error, else the driving one, else "No route found"', async () => {
    const walkOnly = await fetchHotelDistance('H', 'V', directions({
      walking: { data: { duration_minutes: 12, distance_km: 1 }, error: null },
      driving: { data: null, error: { message: 'No route found' } },
    }));
    expect(walkOnly).toEqual({ walkingMinutes: 12, drivingMinutes: null, distanceKm: 1, distanceMi: 0.6 });
    const failing = (walk: string, drive: string) =>
      fetchHotelDistance('H', 'V', directions({ walking: { data: null, error: { message: walk } }, driving: { data: {}, error: drive ? { message: drive } : null } }));
    await expect(failing('Walk failed', 'Drive failed')).rejects.toThrow('Walk failed');
    await expect(failing('', 'Drive failed')).rejects.toThrow('Drive failed');
    await expect(failing('', '')).rejects.toThrow('No route found');
  });

  it.each([[4, '4 min'], [59, '59 min'], [60, '1hr'], [95, '1hr 35m'], [120, '2hr']])('reads %i minutes as %s', (minutes, text) => {
    expect(formatTravelMinutes(minutes)).toBe(text);
  });
});
