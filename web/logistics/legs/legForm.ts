// The leg form's values and the rules between them: a new form, a leg loaded for editing, the mode buttons,
// the fleet chips, and the record a save stores.
import type { TravelLegRecord } from '../../store/entityMap';
import { VEHICLE_KIND_TRAVEL_TYPES } from '../../teams/artists/vehicleKinds';
import { dayOffsetOf, type DayOffset } from './legOrder';

export const DEFAULT_ZONE = 'CET';

export interface Avoidances {
  leg_avoid_tolls: boolean;
  leg_avoid_motorways: boolean;
  leg_avoid_ferries: boolean;
}

export interface LegFormValues extends Avoidances {
  travel_type: string;
  flight_number: string;
  airline_name: string;
  booking_reference: string;
  origin_name: string;
  origin_address: string;
  departure_time: string;
  departure_date_offset: DayOffset;
  departure_timezone: string;
  destination_name: string;
  destination_address: string;
  arrival_time: string;
  arrival_date_offset: DayOffset;
  arrival_timezone: string;
  estimated_duration_minutes: number | null;
  timezone_difference: number | null;
  manual_duration_override: boolean;
  manual_arrival_override: boolean;
  details: string;
  visibility_mode: 'everyone' | 'selected_users';
  visible_user_ids: string[];
  file_url: string;
  file_name: string;
  vehicle_ids: string[];
}

export const NO_AVOIDANCES: Avoidances = { leg_avoid_tolls: false, leg_avoid_motorways: false, leg_avoid_ferries: false };

export const EMPTY_LEG_FORM: LegFormValues = {
  travel_type: 'other',
  flight_number: '',
  airline_name: '',
  booking_reference: '',
  origin_name: '',
  origin_address: '',
  departure_time: '',
  departure_date_offset: 'day_of',
  departure_timezone: DEFAULT_ZONE,
  destination_name: '',
  destination_address: '',
  arrival_time: '',
  arrival_date_offset: 'day_of',
  arrival_timezone: DEFAULT_ZONE,
  estimated_duration_minutes: null,
  timezone_difference: null,
  manual_duration_override: false,
  manual_arrival_override: false,
  details: '',
  visibility_mode: 'everyone',
  visible_user_ids: [],
  file_url: '',
  file_name: '',
  vehicle_ids: [],
  ...NO_AVOIDANCES,
};

const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const numberOrNull = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) ? value : null);

/** A stored leg in the form (vehicles and avoidances come from its vehicle rows afterwards). */
export function legFormFromRecord(leg: TravelLegRecord): LegFormValues {
  return {
    ...EMPTY_LEG_FORM,
    travel_type: text(leg.travel_type) || 'other',
    flight_number: text(leg.flight_number),
    airline_name: text(leg.airline_name),
    booking_reference: text(leg.booking_reference),
    origin_name: text(leg.origin_name),
    origin_address: text(leg.origin_address),
    departure_time: text(leg.departure_time),
    departure_date_offset: dayOffsetOf(leg.departure_date_offset),
    departure_timezone: text(leg.departure_timezone) || DEFAULT_ZONE,
    destination_name: text(leg.destination_name),
    destination_address: text(leg.destination_address),
    arrival_time: text(leg.arrival_time),
    arrival_date_offset: dayOffsetOf(leg.arrival_date_offset),
    arrival_timezone: text(leg.arrival_timezone) || DEFAULT_ZONE,
    estimated_duration_minutes: numberOrNull(leg.estimated_duration_minutes),
    timezone_difference: numberOrNull(leg.timezone_difference),
    manual_duration_override: leg.manual_duration_override === true,
    manual_arrival_override: text(leg.arrival_time) !== '',
    details: text(leg.details),
    visibility_mode: leg.visibility_mode === 'selected_users' ? 'selected_users' : 'everyone',
    visible_user_ids: Array.isArray(leg.visible_user_ids) ? leg.visible_user_ids.map(String) : [],
    file_url: text(leg.file_url),
    file_name: text(leg.file_name),
  };
}

// ---------------------------------------------------------------- modes
export type ModeButton = 'flight' | 'train' | 'ferry' | 'road' | 'other';

export const MODE_BUTTONS: ReadonlyArray<{ mode: ModeButton; label: string }> = [
  { mode: 'flight', label: 'Plane' },
  { mode: 'train', label: 'Train' },
  { mode: 'ferry', label: 'Ferry' },
  { mode: 'road', label: 'Road' },
  { mode: 'other', label: 'Other' },
];

export const ROAD_TYPES: readonly string[] = ['road', 'bus', 'splitter_van', 'gear_van', 'car'];

export function highlightedMode(form: Pick<LegFormValues, 'travel_type' | 'vehicle_ids'>): ModeButton {
  if (['flight', 'train', 'ferry'].includes(form.travel_type)) return form.travel_type as ModeButton;
  if (form.vehicle_ids.length > 0 || ROAD_TYPES.includes(form.travel_type)) return 'road';
  return 'other';
}

export function chooseMode(form: LegFormValues, mode: ModeButton): LegFormValues {
  if (mode === 'road') return form.vehicle_ids.length > 0 ? form : { ...form, travel_type: 'road' };
  return { ...form, travel_type: mode, vehicle_ids: [], ...NO_AVOIDANCES };
}

/** The parts of a tour's fleet row the chips read. */
export interface FleetVehicle {
  id: string;
  snapshot?: {
    name?: string | null;
    vehicle_type?: string | null;
    default_avoid_tolls?: boolean | null;
    default_avoid_motorways?: boolean | null;
    default_avoid_ferries?: boolean | null;
  } | null;
}

export function toggleVehicle(form: LegFormValues, vehicleId: string, fleet: readonly FleetVehicle[]): LegFormValues {
  const chosen = form.vehicle_ids.includes(vehicleId) ? form.vehicle_ids.filter((id) => id !== vehicleId) : [...form.vehicle_ids, vehicleId];
  const first = fleet.find((vehicle) => vehicle.id === chosen[0]);
  const kind = first?.snapshot?.vehicle_type ?? '';
  const next: LegFormValues = {
    ...form,
    vehicle_ids: chosen,
    travel_type: (kind && Object.hasOwn(VEHICLE_KIND_TRAVEL_TYPES, kind) ? VEHICLE_KIND_TRAVEL_TYPES[kind] : undefined) ?? 'other',
  };
  if (form.vehicle_ids.length === 0 && chosen.length === 1) {
    const snapshot = fleet.find((vehicle) => vehicle.id === vehicleId)?.snapshot;
    next.leg_avoid_tolls = snapshot?.default_avoid_tolls === true;
    next.leg_avoid_motorways = snapshot?.default_avoid_motorways === true;
    next.leg_avoid_ferries = snapshot?.default_avoid_ferries === true;
  }
  return next;
}

// ---------------------------------------------------------------- saving
export interface LegSaveContext {
  tourId: string;
  venueId: string;
  date: string | null | undefined;
  userId: string | null | undefined;
}

const orNull = (value: string): string | null => (value.trim() === '' ? null : value);

/** The stored fields of the leg a save writes (form-only values left out). */
export function legRecordFromForm(form: LegFormValues, context: LegSaveContext): Partial<TravelLegRecord> {
  const everyone = form.visibility_mode !== 'selected_users';
  return {
    tour_id: context.tourId,
    venue_id: context.venueId,
    date: context.date ?? null,
    travel_type: form.travel_type === 'road' && form.vehicle_ids.length === 0 ? 'other' : form.travel_type,
    flight_number: orNull(form.flight_number),
    airline_name: orNull(form.airline_name),
    booking_reference: orNull(form.booking_reference),
    origin_name: form.origin_name,
    origin_address: form.origin_address,
    departure_time: orNull(form.departure_time),
    departure_date_offset: form.departure_date_offset,
    departure_timezone: form.departure_timezone,
    destination_name: form.destination_name,
    destination_address: form.destination_address,
    arrival_time: orNull(form.arrival_time),
    arrival_date_offset: form.arrival_date_offset,
    arrival_timezone: form.arrival_timezone,
    estimated_duration_minutes: form.estimated_duration_minutes ?? null,
    timezone_difference: form.timezone_difference,
    manual_duration_override: form.manual_duration_override,
    details: form.details,
    visibility_mode: everyone ? 'everyone' : 'selected_users',
    visible_user_ids: everyone ? [] : form.visible_user_ids,
    file_url: form.file_url,
    file_name: form.file_name,
    uploaded_by: context.userId ?? null,
  };
}

/** The save is refused for "selected_users" with nobody chosen. */
export function lacksChosenUsers(form: Pick<LegFormValues, 'visibility_mode' | 'visible_user_ids'>): boolean {
  return form.visibility_mode === 'selected_users' && form.visible_user_ids.length === 0;
}

/** "Est. duration" of a card and similar: hours + "h " + minutes + "m", or minutes + "m" under an hour. */
export function formatLegDuration(minutes: number): string {
  const whole = Math.round(minutes);
  return whole >= 60 ? Math.floor(whole / 60) + 'h ' + (whole % 60) + 'm' : whole + 'm';
}
