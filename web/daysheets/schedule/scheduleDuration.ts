// How long a schedule item takes, as the item shows it: a stored duration, else a linked or matching travel
// leg's, else a cross-zone duration (the step handed in), else end minus start.
import { minutesOfClock } from '../../logistics/legs/legArrival';

export interface DurationItem {
  id?: string;
  title?: string | null;
  date_offset?: string | null;
  departure_timezone?: string | null;
  arrival_timezone?: string | null;
  item_type?: string | null;
  start_time?: string | null;
  end_time?: string | null;
  estimated_duration_minutes?: number | null;
}

export interface DurationLeg {
  linked_schedule_item_id?: string | null;
  departure_timezone?: string | null;
  arrival_timezone?: string | null;
  departure_time?: string | null;
  estimated_duration_minutes?: number | null;
}

/** The cross-zone step: minutes for a travel item with both ends, or null when nothing is known. */
export type CrossZoneStep = (item: DurationItem, linkedLeg: DurationLeg | null, matchingLeg: DurationLeg | null) => number | null;

export const noCrossZoneStep: CrossZoneStep = () => null;

const positive = (value: number | null | undefined): number | null => (typeof value === 'number' && value > 0 ? value : null);

export function itemDurationMinutes(item: DurationItem, legs: readonly DurationLeg[], crossZone: CrossZoneStep = noCrossZoneStep): number | null {
  const stored = positive(item.estimated_duration_minutes);
  if (stored !== null) return stored;
  const linked = legs.find((leg) => !!item.id && leg.linked_schedule_item_id === item.id) ?? null;
  if (linked && positive(linked.estimated_duration_minutes) !== null) return linked.estimated_duration_minutes ?? null;
  const isTravel = item.item_type === 'travel';
  const start = (item.start_time ?? '').split(' - ')[0].trim();
  const matching = isTravel ? (legs.find((leg) => !leg.linked_schedule_item_id && !!start && leg.departure_time === start) ?? null) : null;
  if (matching && positive(matching.estimated_duration_minutes) !== null) return matching.estimated_duration_minutes ?? null;
  const from = minutesOfClock(start);
  const to = minutesOfClock((item.end_time ?? '').trim());
  if (from === null || to === null) return null;
  if (isTravel) {
    const across = crossZone(item, linked, matching);
    if (across !== null) return positive(across);
  }
  const plain = to - from;
  return positive(plain < 0 ? plain + 24 * 60 : plain);
}

/** "45 mins", "3h 30m", "2h"; nothing for no duration. */
export function formatDuration(minutes: number | null): string {
  if (minutes === null || minutes <= 0) return '';
  if (minutes < 60) return `${minutes} mins`;
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  return rest === 0 ? `${hours}h` : `${hours}h ${rest}m`;
}
