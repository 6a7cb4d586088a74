// A zone's offset from UTC at an instant, read from the platform's zone data as its long offset name
// ("GMT+05:45", "GMT-3", "GMT" alone for 0), and whether summer time is in force then.

const formatters = new Map<string, Intl.DateTimeFormat>();

function offsetFormatter(zone: string): Intl.DateTimeFormat {
  let formatter = formatters.get(zone);
  if (!formatter) {
    formatter = new Intl.DateTimeFormat('en-US', { timeZone: zone, timeZoneName: 'longOffset' });
    formatters.set(zone, formatter);
  }
  return formatter;
}

const LONG_OFFSET = /^(?:GMT|UTC)(?:([+\-\u2212])(\d{1,2})(?::?(\d{2}))?)?$/;

/** Minutes east of UTC from a long offset name; null when the text is not one. */
export function minutesFromOffsetName(name: string): number | null {
  const match = LONG_OFFSET.exec(name.trim());
  if (!match) return null;
  const [, sign, hours, minutes] = match;
  if (!sign) return 0;
  const magnitude = Number(hours) * 60 + Number(minutes ?? 0);
  return sign === '+' ? magnitude : -magnitude;
}

/** The zone's offset in minutes at the instant; throws for a zone the platform does not know. */
export function zoneOffsetMinutes(zone: string, instant: Date): number {
  const name = offsetFormatter(zone)
    .formatToParts(instant)
    .find((part) => part.type === 'timeZoneName')?.value;
  const minutes = name === undefined ? null : minutesFromOffsetName(name);
  if (minutes === null) throw new Error('No offset for ' + zone);
  return minutes;
}

/**
 * Whether summer time is in force: the offset at the instant is above the smallest the zone has in that year
 * (read on the 1st and 15th of every month, which no standard-time season falls between). Holds for both hemispheres.
 */
export function isSummerTime(zone: string, instant: Date): boolean {
  return zoneOffsetMinutes(zone, instant) > smallestOffsetOfYear(zone, instant.getUTCFullYear());
}

const smallestOffsets = new Map<string, number>();

function smallestOffsetOfYear(zone: string, year: number): number {
  const key = zone + ' ' + year;
  let smallest = smallestOffsets.get(key);
  if (smallest === undefined) {
    smallest = Number.POSITIVE_INFINITY;
    for (let month = 0; month < 12; month += 1) {
      for (const day of [1, 15]) smallest = Math.min(smallest, zoneOffsetMinutes(zone, new Date(Date.UTC(year, month, day, 12))));
    }
    smallestOffsets.set(key, smallest);
  }
  return smallest;
}

/** The instant of 12:00 local time in the zone on a "yyyy-MM-dd" day: midday is never inside a summer-time change. */
export function middayInZone(zone: string, year: number, month: number, day: number): Date {
  const localMidday = Date.UTC(year, month - 1, day, 12);
  let instant = localMidday - zoneOffsetMinutes(zone, new Date(localMidday)) * 60_000;
  // The offset at the first guess may differ from the one at midday itself; one correction settles it.
  instant = localMidday - zoneOffsetMinutes(zone, new Date(instant)) * 60_000;
  return new Date(instant);
}
