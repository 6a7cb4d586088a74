// A zone's abbreviation on a date, and the zone an abbreviation stands for on a date.
import { ZONE_ABBREVIATION_NAMES } from './tables/zoneAbbreviationNames';
import { ZONE_LOOKUP_CANDIDATES } from './tables/zoneLookupCandidates';
import { isSummerTime, middayInZone } from './zoneOffsets';

/** A date: a "yyyy-MM-dd" day (read at 12:00 local time in the zone), another date text, a Date, or nothing for now. */
export type ZoneDate = string | Date | null | undefined;

const BARE_DAY = /^(\d{4})-(\d{2})-(\d{2})$/;
const OFFSET_NAME = /^GMT(?:[+\-\u2212]\d.*)?$/;

function instantIn(zone: string, date: ZoneDate): Date | null {
  if (date === null || date === undefined || date === '') return new Date();
  if (date instanceof Date) return Number.isNaN(date.getTime()) ? null : date;
  const day = BARE_DAY.exec(date.trim());
  if (day) {
    const [year, month, dayOfMonth] = day.slice(1).map(Number);
    const check = new Date(Date.UTC(year, month - 1, dayOfMonth));
    if (check.getUTCMonth() !== month - 1 || check.getUTCDate() !== dayOfMonth) return null;
    return middayInZone(zone, year, month, dayOfMonth);
  }
  const instant = new Date(date);
  return Number.isNaN(instant.getTime()) ? null : instant;
}

function platformShortName(zone: string, locale: string, instant: Date): string | null {
  const parts = new Intl.DateTimeFormat(locale, { timeZone: zone, timeZoneName: 'short' }).formatToParts(instant);
  return parts.find((part) => part.type === 'timeZoneName')?.value ?? null;
}

/**
 * The zone's abbreviation at the date: the standard or summer name of the names table, else the platform's
 * short name (en-US, then en-GB, skipping bare offset names such as "GMT+2" unless nothing else is left).
 * Null for no zone, an invalid date, or a zone the platform does not know.
 */
export function zoneAbbreviation(zone: string | null | undefined, date?: ZoneDate): string | null {
  if (!zone) return null;
  try {
    const instant = instantIn(zone, date);
    if (!instant) return null;
    const names = ZONE_ABBREVIATION_NAMES.get(zone);
    if (names) return isSummerTime(zone, instant) ? names.summer : names.standard;
    const american = platformShortName(zone, 'en-US', instant);
    if (american && !OFFSET_NAME.test(american)) return american;
    return platformShortName(zone, 'en-GB', instant);
  } catch {
    return null;
  }
}

/**
 * The first candidate zone whose abbreviation at the date is this one (any case), else null. Names follow the
 * season: "CDT" finds America/Chicago only in summer.
 */
export function zoneForAbbreviation(abbreviation: string | null | undefined, date?: ZoneDate): string | null {
  const wanted = abbreviation?.trim().toUpperCase();
  if (!wanted) return null;
  return ZONE_LOOKUP_CANDIDATES.find((zone) => zoneAbbreviation(zone, date)?.toUpperCase() === wanted) ?? null;
}
