// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { lookUpHotel, NOT_FOUND_MESSAGE, withHotelInfo } from './hotelAutoFill';
import { EMPTY_STAY_FORM, newStayForm, stayRecordFromForm } from './stayForm';

describe('the hotel form', () => {
  it('stores empty dates and rooms as null, rooms as a whole number and no users for everyone', () => {
    const form = { ...EMPTY_STAY_FORM, property_name: 'Nord', number_of_rooms: '3', visible_user_ids: ['x'] };
    expect(stayRecordFromForm(form, 'tour', 'day')).toMatchObject({ tour_id: 'tour', venue_id: 'day', property_name: 'Nord', check_in_date: null, check_out_date: null, number_of_rooms: 3, visibility_mode: 'everyone', visible_user_ids: [] });
    expect(stayRecordFromForm({ ...form, number_of_rooms: '' }, 'tour', 'day').number_of_rooms).toBeNull();
    expect(newStayForm('2026-06-10')).toMatchObject({ check_in_date: '2026-06-10', check_out_date: '2026-06-10' });
  });
});

describe('Auto-Fill', () => {
  const answer = (value: { data: unknown; error: { message: string } | null }) => vi.fn(async () => value);

  it.each([
    ['', answer({ data: {}, error: null }), { kind: 'alert', message: 'Please enter a hotel name first' }],
    ['Nord', answer({ data: null, error: { message: 'down' } }), { kind: 'alert', message: NOT_FOUND_MESSAGE }],
    ['Nord', answer({ data: { error: true, message: 'Several hotels match' }, error: null }), { kind: 'alert', message: 'Several hotels match' }],
    ['Nord', answer({ data: { error: true }, error: null }), { kind: 'alert', message: NOT_FOUND_MESSAGE }],
    ['Nord', answer({ data: { cached: true, source: 'user', address: 'A' }, error: null }), { kind: 'ask', info: { address: 'A', phone: undefined, website: undefined } }],
    ['Nord', answer({ data: { cached: true, source: 'google', phone: '1' }, error: null }), { kind: 'fill', info: { address: undefined, phone: '1', website: undefined } }],
    ['Nord', vi.fn(() => Promise.reject(new Error('boom'))), { kind: 'alert', message: 'Failed to fetch hotel details. Please try again.' }],
  ])('for %j answers as expected', async (name, lookup, outcome) => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(await lookUpHotel(name, { city: 'Oslo', country: 'NO' }, false, lookup)).toEqual(outcome);
  });

  it('replaces only the answered values', () => {
    const form = { ...EMPTY_STAY_FORM, address: 'Typed', phone: '+47' };
    expect(withHotelInfo(form, { address: 'Found', phone: null, website: 'https://x.example' })).toMatchObject({ address: 'Found', phone: '+47', website: 'https://x.example' });
  });
});
