// The kinds of schedule item, the travel sub-types and the day offsets, in picker order.
import {
  Bus,
  Camera,
  Car,
  Clock,
  DoorOpen,
  Handshake,
  MapPinOff,
  Mic,
  Navigation,
  PackageCheck,
  Plane,
  Ship,
  Speaker,
  Star,
  TramFront,
  Truck,
  Users,
  Utensils,
  type LucideIcon,
} from 'lucide-react';

export interface ScheduleItemType {
  key: string;
  label: string;
  icon: LucideIcon;
  /** Light pill (background, text, border) and the item's stripe colour. */
  pill: string;
  stripe: string;
}

// Class names are written out whole so the style sheet generator finds them.
export const SCHEDULE_ITEM_TYPES: readonly ScheduleItemType[] = [
  { key: 'general', label: 'General', icon: Clock, pill: 'bg-slate-100 text-slate-800 border-slate-300', stripe: 'border-l-slate-400' },
  { key: 'tourvane', label: 'Tourvane', icon: Truck, pill: 'bg-amber-100 text-amber-800 border-amber-300', stripe: 'border-l-amber-400' },
  { key: 'soundcheck', label: 'Soundcheck', icon: Speaker, pill: 'bg-blue-100 text-blue-800 border-blue-300', stripe: 'border-l-blue-400' },
  { key: 'doors', label: 'Doors', icon: DoorOpen, pill: 'bg-green-100 text-green-800 border-green-300', stripe: 'border-l-green-400' },
  { key: 'support_act', label: 'Support', icon: Users, pill: 'bg-purple-100 text-purple-800 border-purple-300', stripe: 'border-l-purple-400' },
  { key: 'headline', label: 'Headline', icon: Star, pill: 'bg-orange-100 text-orange-800 border-orange-300', stripe: 'border-l-orange-400' },
  { key: 'curfew', label: 'Curfew', icon: Clock, pill: 'bg-red-100 text-red-800 border-red-300', stripe: 'border-l-red-400' },
  { key: 'load_out', label: 'Load Out', icon: PackageCheck, pill: 'bg-amber-100 text-amber-800 border-amber-300', stripe: 'border-l-amber-400' },
  { key: 'meet_greet', label: 'Meet & Greet', icon: Handshake, pill: 'bg-pink-100 text-pink-800 border-pink-300', stripe: 'border-l-pink-400' },
  { key: 'interview', label: 'Interview', icon: Mic, pill: 'bg-cyan-100 text-cyan-800 border-cyan-300', stripe: 'border-l-cyan-400' },
  { key: 'photo_call', label: 'Photo Call', icon: Camera, pill: 'bg-indigo-100 text-indigo-800 border-indigo-300', stripe: 'border-l-indigo-400' },
  { key: 'meal', label: 'Meal', icon: Utensils, pill: 'bg-emerald-100 text-emerald-800 border-emerald-300', stripe: 'border-l-emerald-400' },
  { key: 'travel', label: 'Travel', icon: Car, pill: 'bg-sky-100 text-sky-800 border-sky-300', stripe: 'border-l-sky-400' },
  { key: 'bus_pickup', label: 'Pick Up', icon: Bus, pill: 'bg-teal-100 text-teal-800 border-teal-300', stripe: 'border-l-teal-400' },
  { key: 'drop_off', label: 'Drop Off', icon: MapPinOff, pill: 'bg-orange-100 text-orange-800 border-orange-300', stripe: 'border-l-orange-400' },
];

const TYPES_BY_KEY = new Map(SCHEDULE_ITEM_TYPES.map((type) => [type.key, type]));

/** An unknown or missing type is drawn as general. */
export function scheduleItemType(key: string | null | undefined): ScheduleItemType {
  return TYPES_BY_KEY.get(key ?? '') ?? SCHEDULE_ITEM_TYPES[0];
}

export const TRAVEL_SUB_TYPES: readonly { value: string; label: string; icon: LucideIcon }[] = [
  { value: 'flight', label: 'Flight', icon: Plane },
  { value: 'train', label: 'Train', icon: TramFront },
  { value: 'bus', label: 'Bus', icon: Bus },
  { value: 'splitter_van', label: 'Splitter Van', icon: Bus },
  { value: 'gear_van', label: 'Gear Van', icon: Truck },
  { value: 'car', label: 'Car', icon: Car },
  { value: 'ferry', label: 'Ferry', icon: Ship },
  { value: 'other', label: 'Other', icon: Navigation },
];

/** A travel item's sub-type: the stored one, else one read from the start of its title; null when none fits. */
export function travelSubTypeOf(stored: string | null | undefined, title: string | null | undefined): string | null {
  if (stored && TRAVEL_SUB_TYPES.some((sub) => sub.value === stored)) return stored;
  const text = (title ?? '').trim().toLowerCase();
  const rules: [RegExp, string][] = [
    [/^(flight|fly)/, 'flight'],
    [/^train/, 'train'],
    [/^ferry/, 'ferry'],
    [/^bus/, 'bus'],
    [/^(splitter|van)/, 'splitter_van'],
    [/^(gear van|truck)/, 'gear_van'],
    [/^(car|driv)/, 'car'],
  ];
  return rules.find(([pattern]) => pattern.test(text))?.[1] ?? null;
}

export const DAY_OFFSETS = [
  { value: 'day_before', label: 'Day Before', short: '-1' },
  { value: 'day_of', label: 'Day Of', short: '' },
  { value: 'day_after', label: 'Day After', short: '+1' },
] as const;

export const ITEM_COLOURS = [
  { label: 'Default', value: null },
  { label: 'Red', value: '#DC2626' },
  { label: 'Orange', value: '#F97316' },
  { label: 'Amber', value: '#F59E0B' },
  { label: 'Green', value: '#10B981' },
  { label: 'Teal', value: '#14B8A6' },
  { label: 'Blue', value: '#3B82F6' },
  { label: 'Purple', value: '#8B5CF6' },
  { label: 'Pink', value: '#EC4899' },
] as const;
