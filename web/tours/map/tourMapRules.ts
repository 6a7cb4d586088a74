// The tour map's reading of a tour: which dates are shows, how the party travelled into each show, the
// legend of those modes, and what the geocoder is asked for each date.
import { TRAVEL_MODE_LEGEND, strongestTravelMode, travelModeStyle, type TravelModeLegendEntry } from '../../logistics/travelModes';

export interface MapDate {
  id: string;
  date?: string | null;
  day_type?: string | null;
  name?: string | null;
  city?: string | null;
  country?: string | null;
  address?: string | null;
}

export interface MapLeg {
  venue_id?: string | null;
  travel_type?: string | null;
}

export const isShow = (date: MapDate) => !date.day_type || date.day_type === 'show_day';

export function sortDates<D extends MapDate>(dates: readonly D[]): D[] {
  return [...dates].sort((a, b) => String(a.date ?? '').localeCompare(String(b.date ?? '')));
}

/**
 * The mode of the hop into each show after the first (by show id): the strongest travel type among the
 * legs of every date after the previous show up to and including this one; null when there are no legs.
 */
export function hopModes(sortedDates: readonly MapDate[], legs: readonly MapLeg[]): Map<string, string | null> {
  const legsByDate = new Map<string, string[]>();
  for (const leg of legs) {
    if (!leg.venue_id) continue;
    const list = legsByDate.get(leg.venue_id) ?? [];
    list.push(leg.travel_type || 'other');
    legsByDate.set(leg.venue_id, list);
  }
  const modes = new Map<string, string | null>();
  let collected: string[] = [];
  let seenShow = false;
  for (const date of sortedDates) {
    collected.push(...(legsByDate.get(date.id) ?? []));
    if (!isShow(date)) continue;
    if (seenShow) modes.set(date.id, strongestTravelMode(collected));
    seenShow = true;
    collected = [];
  }
  return modes;
}

/** The legend: the groups of the modes found, in legend order, plus "Unknown" when a hop has no mode. */
export function legendEntries(modes: ReadonlyMap<string, string | null>): TravelModeLegendEntry[] {
  const values = [...modes.values()];
  if (!values.some((mode) => mode !== null)) return [];
  const groups = new Set(values.filter((mode): mode is string => mode !== null).map((mode) => travelModeStyle(mode).group));
  if (values.some((mode) => mode === null)) groups.add('other');
  return TRAVEL_MODE_LEGEND.filter((entry) => groups.has(entry.key));
}

const usable = (text: string | null | undefined) => {
  const trimmed = text?.trim() ?? '';
  return trimmed && trimmed.toLowerCase() !== 'tbc' ? trimmed : '';
};

/** The geocoder's query for a date: its address, else its usable name and city and its country; '' for none. */
export function dateQuery(date: MapDate): string {
  if (date.address?.trim()) return date.address.trim();
  return [usable(date.name), usable(date.city), date.country?.trim() ?? ''].filter(Boolean).join(', ');
}

/** The list row's title: the show's name ("TBC" when empty), or another day's type in words. */
export function rowTitle(date: MapDate): string {
  if (isShow(date)) return usable(date.name) || 'TBC';
  const words = (date.day_type ?? '').replace(/_/g, ' ');
  return words.charAt(0).toUpperCase() + words.slice(1);
}

export function navigationLabel(date: MapDate): string {
  return usable(date.name) || usable(date.city) || 'venue';
}

/** Snapping of the bottom sheet: a drag lands on the nearest height, a tap steps to the next. */
export const SHEET_HEIGHTS = [10, 45, 85] as const;

export function snapSheet(heightPercent: number, moved: boolean): number {
  if (!moved) {
    const index = SHEET_HEIGHTS.findIndex((height) => height === heightPercent);
    return SHEET_HEIGHTS[(index + 1) % SHEET_HEIGHTS.length];
  }
  return SHEET_HEIGHTS.reduce((best, height) => (Math.abs(height - heightPercent) < Math.abs(best - heightPercent) ? height : best));
}

export const clampSheet = (heightPercent: number) => Math.min(92, Math.max(8, heightPercent));
