// Where the "now" line of a day's schedule sits: which item is running, how far into it, and which are done.
import { minutesOfClock } from '../../logistics/legs/legArrival';
import { startTextOf } from './scheduleOrder';

export interface NowItem {
  id: string;
  date_offset?: string | null;
  start_time?: string | null;
}

export interface NowState {
  currentId: string | null;
  /** 0..1 across the current item. */
  progress: number;
  doneIds: Set<string>;
}

export const NO_NOW: NowState = { currentId: null, progress: 0, doneIds: new Set() };

/**
 * items: the day's visible items in list order; active: the zone is known and the day is today there;
 * nowMinutes: minutes since midnight in that zone.
 */
export function nowIndicatorState(items: readonly NowItem[], active: boolean, nowMinutes: number): NowState {
  if (!active) return NO_NOW;
  const candidates = items
    .filter((item) => !item.date_offset || item.date_offset === 'day_of')
    .map((item) => ({ id: item.id, start: minutesOfClock(startTextOf(item.start_time)) }))
    .filter((entry): entry is { id: string; start: number } => entry.start !== null);
  if (candidates.length === 0) return NO_NOW;
  let index = -1;
  while (index + 1 < candidates.length && candidates[index + 1].start <= nowMinutes) index += 1;
  if (index === -1) return { currentId: candidates[0].id, progress: 0, doneIds: new Set() };
  const current = candidates[index];
  const end = index + 1 < candidates.length ? candidates[index + 1].start : current.start + 60;
  if (nowMinutes > end) return { currentId: null, progress: 0, doneIds: new Set(candidates.map((entry) => entry.id)) };
  const progress = Math.min(1, Math.max(0, (nowMinutes - current.start) / Math.max(1, end - current.start)));
  return { currentId: current.id, progress, doneIds: new Set(candidates.slice(0, index).map((entry) => entry.id)) };
}

export function clockText(minutes: number): string {
  const hours = Math.floor(minutes / 60) % 24;
  return `${String(hours).padStart(2, '0')}:${String(minutes % 60).padStart(2, '0')}`;
}
