// How tours are written on cards and tiles: dates, status colours and counts.
import { format } from 'date-fns';
import { parseLocalDate } from '../../foundation/dateUtils';

/** "5 Mar – 20 Apr 2025" (the year once, when both ends share it); the start alone with its year; nothing undated. */
export function tileDateRange(start: string | null | undefined, end: string | null | undefined): string {
  const from = parseLocalDate(start ?? undefined);
  if (!from || Number.isNaN(from.getTime())) return '';
  const to = parseLocalDate(end ?? undefined);
  if (!to || Number.isNaN(to.getTime())) return format(from, 'd MMM yyyy');
  const range = `${format(from, 'd MMM')} – ${format(to, 'd MMM')}`;
  return from.getFullYear() === to.getFullYear() ? `${range} ${from.getFullYear()}` : range;
}

/** "'25": the start year's last two digits, for the tile's watermark. */
export function yearWatermark(start: string | null | undefined): string {
  const from = parseLocalDate(start ?? undefined);
  return from && !Number.isNaN(from.getTime()) ? `'${String(from.getFullYear()).slice(-2)}` : '';
}

export const countLabel = (count: number): string => `${count} ${count === 1 ? 'tour' : 'tours'}`;

/** The dot beside a tour name on an artist card. */
export function statusDotColour(status: string | null | undefined): string {
  switch (status || 'planning') {
    case 'offer':
      return '#f97316';
    case 'active':
      return '#eab308';
    case 'planning':
      return '#06b6d4';
    default:
      return '#22c55e';
  }
}

const TILE_GRADIENT_BY_STATUS: Record<string, string> = {
  active: 'linear-gradient(135deg, #CA8A04, #FACC15)',
  planning: 'linear-gradient(135deg, #0E7490, #22D3EE)',
  offer: 'linear-gradient(135deg, #C2410C, #FB923C)',
  completed: 'linear-gradient(135deg, #047857, #34D399)',
};

export function tileGradientForStatus(status: string | null | undefined): string {
  return TILE_GRADIENT_BY_STATUS[status || 'planning'] ?? TILE_GRADIENT_BY_STATUS.planning;
}

/** Whole days from now until the end of `end` day's start, for an active tour's "days remaining". */
export function daysRemaining(end: string | null | undefined, now: Date = new Date()): number | null {
  const day = parseLocalDate(end ?? undefined);
  if (!day || Number.isNaN(day.getTime())) return null;
  const todayStart = new Date(now.getFullYear(), now.getMonth(), now.getDate());
  if (day < todayStart) return null;
  return Math.max(0, Math.floor((day.getTime() - now.getTime()) / 86_400_000));
}
