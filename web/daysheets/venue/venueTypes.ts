// The kinds of venue and the age restrictions a venue-detail record names, with their labels.
import { Beer, Briefcase, Building2, Guitar, Landmark, Lock, MapPin, Mountain, Music, Radio, Tent, Theater, Tv, type LucideIcon } from 'lucide-react';

export interface VenueType {
  value: string;
  label: string;
  capacity: string;
  icon: LucideIcon;
  colour: string;
}

export const VENUE_TYPES: readonly VenueType[] = [
  { value: 'arena', label: 'Arena', capacity: '5000+', icon: Building2, colour: 'purple' },
  // The icon set has no stadium; a landmark is the nearest.
  { value: 'stadium', label: 'Stadium', capacity: '10000+', icon: Landmark, colour: 'blue' },
  { value: 'amphitheatre', label: 'Amphitheatre', capacity: '3000+', icon: Mountain, colour: 'green' },
  { value: 'theatre', label: 'Theatre', capacity: '500-3000', icon: Theater, colour: 'red' },
  { value: 'club', label: 'Club/Nightclub', capacity: '100-1000', icon: Music, colour: 'pink' },
  { value: 'bar', label: 'Bar', capacity: '50-300', icon: Beer, colour: 'amber' },
  { value: 'festival', label: 'Festival', capacity: 'varies', icon: Tent, colour: 'orange' },
  { value: 'corporate', label: 'Corporate Event', capacity: 'varies', icon: Briefcase, colour: 'slate' },
  { value: 'private', label: 'Private Event', capacity: 'varies', icon: Lock, colour: 'indigo' },
  { value: 'tv_studio', label: 'TV Studio', capacity: 'varies', icon: Tv, colour: 'cyan' },
  { value: 'radio_station', label: 'Radio Station', capacity: 'N/A', icon: Radio, colour: 'emerald' },
  { value: 'rehearsal', label: 'Rehearsal Studio', capacity: 'N/A', icon: Guitar, colour: 'violet' },
  { value: 'other', label: 'Other', capacity: 'varies', icon: MapPin, colour: 'gray' },
];

export const AGE_RESTRICTIONS = [
  { value: 'all_ages', label: 'All Ages' },
  { value: '14+', label: '14+' },
  { value: '16+', label: '16+' },
  { value: '18+', label: '18+' },
  { value: '21+', label: '21+' },
  { value: 'varies', label: 'Varies by event' },
] as const;

export const venueTypeOf = (value: unknown): VenueType => VENUE_TYPES.find((type) => type.value === value) ?? VENUE_TYPES[VENUE_TYPES.length - 1];

export function ageRestrictionLabel(value: unknown): string {
  if (value === null || value === undefined || value === '') return 'Not specified';
  return AGE_RESTRICTIONS.find((entry) => entry.value === value)?.label ?? String(value);
}

/** A day name or city that names nothing yet. */
export const isPlaceholder = (text: string | null | undefined) => !text || !text.trim() || text.trim().toLowerCase() === 'tbc';

export const AUTO_FILL_NEEDS_NAME = 'Enter a real venue name and city before searching for details.';

/** The name and city Auto-Fill searches for, or null when either names nothing (the typed text stands in for a placeholder name). */
export function autoFillQuery(dayName: string, city: string, typed: string | null): { name: string; city: string } | null {
  const name = isPlaceholder(dayName) && typed ? typed.trim() : dayName.trim();
  if (isPlaceholder(name) || isPlaceholder(city)) return null;
  return { name, city: city.trim() };
}
