// The directory record as pages read it, with its shared documents and nearby places.
import type { BaseRecord } from '../store/entityMap';

export interface SharedSpecDocument {
  url?: string | null;
  filename?: string | null;
  uploaded_at?: string | null;
  uploaded_by?: string | null;
}

export interface NearbyPlace {
  id?: string | null;
  name?: string | null;
  address?: string | null;
  lat?: number | null;
  lng?: number | null;
  category?: string | null;
  distance_m?: number | null;
  rating?: number | null;
  source?: 'google' | 'user' | null;
  notes?: string | null;
}

type VenueTextField =
  | 'name' | 'city' | 'country' | 'region' | 'postcode' | 'google_place_id' | 'address' | 'phone' | 'website' | 'google_maps_url'
  | 'venue_type' | 'cap_band' | 'capacity_notes' | 'age_restriction' | 'parking_info' | 'wifi_info' | 'loading_dock_info'
  | 'stage_dimensions' | 'curfew' | 'quiet_hours' | 'freight_elevator' | 'power_info' | 'pa_system' | 'console' | 'monitor_system'
  | 'backline_available' | 'patch_info' | 'tech_specs_url' | 'production_office_phone' | 'box_office_phone' | 'accessibility_url'
  | 'accessibility_notes' | 'nearby_places_fetched_at' | 'created_by';

export type CanonicalVenue = BaseRecord & { [K in VenueTextField]?: string | null } & {
  capacity?: number | null;
  latitude?: number | null;
  longitude?: number | null;
  spec_pdf_urls?: SharedSpecDocument[] | null;
  nearby_places?: NearbyPlace[] | null;
};

/** What the match rule and the seeders read of a show date. */
export interface ShowDateKey {
  id?: string;
  name?: string | null;
  city?: string | null;
  country?: string | null;
  google_place_id?: string | null;
  day_type?: string | null;
}

/** Show days consult the directory: day type "show_day" or none. */
export function isShowDay(showDate: ShowDateKey): boolean {
  return !showDate.day_type || showDate.day_type === 'show_day';
}

/** The directory name of a show date: its name up to the first comma, trimmed. */
export function directoryName(showDateName: string | null | undefined): string {
  return (showDateName ?? '').split(',')[0].trim();
}

/** The category keys of nearby places, in display order, with their labels. */
export const NEARBY_CATEGORIES = [
  { key: 'food', label: 'Food' },
  { key: 'coffee', label: 'Coffee' },
  { key: 'grocery', label: 'Grocery' },
  { key: 'pharmacy', label: 'Pharmacy' },
  { key: 'parking', label: 'Parking' },
  { key: 'atm', label: 'ATM' },
  { key: 'hospital', label: 'Hospital' },
  { key: 'music_shop', label: 'Music shop' },
  { key: 'laundry', label: 'Launderette' },
  { key: 'train_station', label: 'Train station' },
] as const;
