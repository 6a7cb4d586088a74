// The five kinds of day on a tour and how each is drawn: label, colour family, icon and the two gradients (the
// tile in the date list, the header of the day). Every picker lists them in this order; the budget and advancing
// pages read the labels and choices from here too.
import { Guitar, Music, Plane, Sun, Tv, type LucideIcon } from 'lucide-react';

export type DayTypeKey = 'show_day' | 'travel_day' | 'day_off' | 'rehearsal_day' | 'promo_day';

export interface DayTypeStyleClasses {
  solid: string;
  light: string;
  border: string;
  textOnLight: string;
  textOnDark: string;
}

export interface DayTypeConfig {
  key: DayTypeKey;
  label: string;
  color: 'orange' | 'blue' | 'green' | 'purple' | 'pink';
  classes: DayTypeStyleClasses;
  icon: string;
  gradient: string;
  gradientHero: string;
}

/** The CSS gradient every day-type tile and header uses. */
export function dayTypeGradient(from: string, to: string): string {
  return `linear-gradient(135deg, ${from} 0%, ${to} 100%)`;
}

// Class names are written out whole so the style sheet generator finds them.
export const DAY_TYPES: readonly DayTypeConfig[] = [
  {
    key: 'show_day',
    label: 'Show Day',
    color: 'orange',
    classes: { solid: 'bg-orange-500', light: 'bg-orange-100', border: 'border-orange-300', textOnLight: 'text-orange-800', textOnDark: 'text-orange-300' },
    icon: 'Music',
    gradient: dayTypeGradient('#9A3412', '#EA580C'),
    gradientHero: dayTypeGradient('#FED7AA', '#FB923C'),
  },
  {
    key: 'travel_day',
    label: 'Travel Day',
    color: 'blue',
    classes: { solid: 'bg-blue-500', light: 'bg-blue-100', border: 'border-blue-300', textOnLight: 'text-blue-800', textOnDark: 'text-blue-300' },
    icon: 'Plane',
    gradient: dayTypeGradient('#1E40AF', '#3B82F6'),
    gradientHero: dayTypeGradient('#BFDBFE', '#60A5FA'),
  },
  {
    key: 'day_off',
    label: 'Day Off',
    color: 'green',
    classes: { solid: 'bg-green-500', light: 'bg-green-100', border: 'border-green-300', textOnLight: 'text-green-800', textOnDark: 'text-green-300' },
    icon: 'Sun',
    gradient: dayTypeGradient('#065F46', '#10B981'),
    gradientHero: dayTypeGradient('#A7F3D0', '#34D399'),
  },
  {
    key: 'rehearsal_day',
    label: 'Rehearsal Day',
    color: 'purple',
    classes: { solid: 'bg-purple-500', light: 'bg-purple-100', border: 'border-purple-300', textOnLight: 'text-purple-800', textOnDark: 'text-purple-300' },
    icon: 'Guitar',
    gradient: dayTypeGradient('#5B21B6', '#8B5CF6'),
    gradientHero: dayTypeGradient('#DDD6FE', '#A78BFA'),
  },
  {
    key: 'promo_day',
    label: 'Promo Day',
    color: 'pink',
    classes: { solid: 'bg-pink-500', light: 'bg-pink-100', border: 'border-pink-300', textOnLight: 'text-pink-800', textOnDark: 'text-pink-300' },
    icon: 'Tv',
    gradient: dayTypeGradient('#9D174D', '#DB2777'),
    gradientHero: dayTypeGradient('#FBCFE8', '#F472B6'),
  },
];

const BY_KEY = new Map<string, DayTypeConfig>(DAY_TYPES.map((entry) => [entry.key, entry]));

/** The entry of a day type; a missing or unknown key is a show day. */
export function getDayTypeConfig(key: string | null | undefined): DayTypeConfig {
  return BY_KEY.get(key ?? '') ?? DAY_TYPES[0];
}

export function getDayTypeLabel(key: string | null | undefined): string {
  return getDayTypeConfig(key).label;
}

export function getDayTypeOptions(): { value: DayTypeKey; label: string }[] {
  return DAY_TYPES.map((entry) => ({ value: entry.key, label: entry.label }));
}

/** A day type's key as the day sheets read it: anything missing or unknown is a show day. */
export function dayTypeKeyOf(value: string | null | undefined): DayTypeKey {
  return getDayTypeConfig(value).key;
}

const ICONS: Record<string, LucideIcon> = { Music, Plane, Sun, Guitar, Tv };

/** The icon of an icon name; names no day type knows (possible through an override) draw the music icon. */
export function dayTypeIcon(name: string | null | undefined): LucideIcon {
  return ICONS[name ?? ''] ?? Music;
}
