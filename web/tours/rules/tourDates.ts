// Date rules of every tour list: the date of reference, the tour order and "previous" tours.

import type { TourLike } from './tourStatus';

const MISSING_DATE = '2099-12-31';
const DAY_MS = 86_400_000;
const PREVIOUS_AFTER_DAYS = 7;

/** The end date, else the start date, else nothing. */
export function referenceDate(tour: Pick<TourLike, 'start_date' | 'end_date'>): string | null {
  return tour.end_date || tour.start_date || null;
}

/** Midnight UTC of a "yyyy-MM-dd" day as milliseconds, or NaN for anything else. */
function utcMidnight(day: string): number {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(day);
  if (!match) return Number.NaN;
  return Date.UTC(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
}

/** Previous: the reference day at midnight UTC plus 7 days lies before `now`. */
export function isPreviousTour(tour: Pick<TourLike, 'start_date' | 'end_date'>, now: Date = new Date()): boolean {
  const day = referenceDate(tour);
  if (!day) return false;
  const moment = utcMidnight(day);
  if (Number.isNaN(moment)) return false;
  return moment + PREVIOUS_AFTER_DAYS * DAY_MS < now.getTime();
}

function byText(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

/** Start date ascending, then end date ascending; a missing date counts as 2099-12-31. */
export function compareTourDates(a: Pick<TourLike, 'start_date' | 'end_date'>, b: Pick<TourLike, 'start_date' | 'end_date'>): number {
  return byText(a.start_date || MISSING_DATE, b.start_date || MISSING_DATE) || byText(a.end_date || MISSING_DATE, b.end_date || MISSING_DATE);
}

/** The tour order with equal dates broken by the newest record first. */
export function compareToursForList(a: TourLike, b: TourLike): number {
  return compareTourDates(a, b) || byText(b.created_at ?? '', a.created_at ?? '');
}

/** Previous tours: by date of reference, newest first. */
export function compareByReferenceNewestFirst(a: Pick<TourLike, 'start_date' | 'end_date'>, b: Pick<TourLike, 'start_date' | 'end_date'>): number {
  return byText(referenceDate(b) ?? '', referenceDate(a) ?? '');
}
