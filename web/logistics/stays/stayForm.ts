// The hotel form's values and the record a save stores.
import type { StayRecord } from '../../store/entityMap';

export interface StayFormValues {
  property_name: string;
  address: string;
  city: string;
  country: string;
  phone: string;
  website: string;
  booking_reference: string;
  check_in_date: string;
  check_out_date: string;
  number_of_rooms: string;
  notes: string;
  visibility_mode: 'everyone' | 'selected_users';
  visible_user_ids: string[];
}

export const EMPTY_STAY_FORM: StayFormValues = {
  property_name: '',
  address: '',
  city: '',
  country: '',
  phone: '',
  website: '',
  booking_reference: '',
  check_in_date: '',
  check_out_date: '',
  number_of_rooms: '',
  notes: '',
  visibility_mode: 'everyone',
  visible_user_ids: [],
};

const text = (value: unknown) => (typeof value === 'string' ? value : '');

export function stayFormFromRecord(stay: StayRecord): StayFormValues {
  return {
    property_name: text(stay.property_name),
    address: text(stay.address),
    city: text(stay.city),
    country: text(stay.country),
    phone: text(stay.phone),
    website: text(stay.website),
    booking_reference: text(stay.booking_reference),
    check_in_date: text(stay.check_in_date),
    check_out_date: text(stay.check_out_date),
    number_of_rooms: typeof stay.number_of_rooms === 'number' ? String(stay.number_of_rooms) : '',
    notes: text(stay.notes),
    visibility_mode: stay.visibility_mode === 'selected_users' ? 'selected_users' : 'everyone',
    visible_user_ids: Array.isArray(stay.visible_user_ids) ? stay.visible_user_ids.map(String) : [],
  };
}

/** A new form opened on a show date: check-in and check-out preset to it. */
export function newStayForm(date: string | null | undefined): StayFormValues {
  return { ...EMPTY_STAY_FORM, check_in_date: date ?? '', check_out_date: date ?? '' };
}

export function stayRecordFromForm(form: StayFormValues, tourId: string, venueId: string): Partial<StayRecord> {
  const everyone = form.visibility_mode !== 'selected_users';
  const rooms = Number.parseInt(form.number_of_rooms, 10);
  return {
    tour_id: tourId,
    venue_id: venueId,
    property_name: form.property_name,
    address: form.address,
    city: form.city,
    country: form.country,
    phone: form.phone,
    website: form.website,
    booking_reference: form.booking_reference,
    notes: form.notes,
    check_in_date: form.check_in_date || null,
    check_out_date: form.check_out_date || null,
    number_of_rooms: Number.isFinite(rooms) ? rooms : null,
    visibility_mode: everyone ? 'everyone' : 'selected_users',
    visible_user_ids: everyone ? [] : form.visible_user_ids,
  };
}
