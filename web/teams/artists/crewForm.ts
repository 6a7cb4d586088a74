// The crew form: what is typed, and the record a save writes.
import type { CrewMember } from './artistTypes';
import { decimalOrNull, fieldText as asText } from './typedValues';

export interface CrewForm {
  crew_name: string;
  role: string;
  show_day_rate: string;
  travel_day_rate: string;
  per_diem_rate: string;
  home_location: string;
  nearest_major_station: string;
  home_latitude: string;
  home_longitude: string;
  notes: string;
}

export const EMPTY_CREW_FORM: CrewForm = {
  crew_name: '',
  role: '',
  show_day_rate: '',
  travel_day_rate: '',
  per_diem_rate: '',
  home_location: '',
  nearest_major_station: '',
  home_latitude: '',
  home_longitude: '',
  notes: '',
};

/** A rate: the decimal number typed, 0 when empty or unreadable. */
export function rate(text: string): number {
  return decimalOrNull(text) ?? 0;
}

/** A coordinate: the decimal number typed, null when empty or unreadable. */
export function coordinate(text: string): number | null {
  return decimalOrNull(text);
}

export function crewRecord(form: CrewForm, artistName: string): Partial<CrewMember> {
  return {
    artist_name: artistName,
    crew_name: form.crew_name,
    role: form.role,
    show_day_rate: rate(form.show_day_rate),
    travel_day_rate: rate(form.travel_day_rate),
    per_diem_rate: rate(form.per_diem_rate),
    home_location: form.home_location,
    nearest_major_station: form.nearest_major_station,
    home_latitude: coordinate(form.home_latitude),
    home_longitude: coordinate(form.home_longitude),
    notes: form.notes,
  };
}

export function crewFormOf(member: CrewMember): CrewForm {
  return {
    crew_name: asText(member.crew_name),
    role: asText(member.role),
    show_day_rate: asText(member.show_day_rate),
    travel_day_rate: asText(member.travel_day_rate),
    per_diem_rate: asText(member.per_diem_rate),
    home_location: asText(member.home_location),
    nearest_major_station: asText(member.nearest_major_station),
    home_latitude: asText(member.home_latitude),
    home_longitude: asText(member.home_longitude),
    notes: asText(member.notes),
  };
}
