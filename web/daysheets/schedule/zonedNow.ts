// The current minutes since midnight and today's date in a zone (en-GB clock, hour 24 read as 0); the device's
// own time when the zone is absent or cannot be used.
import { format } from 'date-fns';

export interface ZonedNow {
  nowMinutes: number;
  todayISO: string;
  isValid: boolean;
}

export function zonedNow(zone: string | null | undefined, now: Date): ZonedNow {
  if (zone) {
    try {
      const parts = new Intl.DateTimeFormat('en-GB', {
        timeZone: zone,
        year: 'numeric',
        month: '2-digit',
        day: '2-digit',
        hour: '2-digit',
        minute: '2-digit',
        hourCycle: 'h23',
      }).formatToParts(now);
      const part = (type: string) => parts.find((entry) => entry.type === type)?.value ?? '';
      const hour = Number(part('hour')) % 24;
      return { nowMinutes: hour * 60 + Number(part('minute')), todayISO: `${part('year')}-${part('month')}-${part('day')}`, isValid: true };
    } catch {
      // An unknown zone: the device's time below.
    }
  }
  return { nowMinutes: now.getHours() * 60 + now.getMinutes(), todayISO: format(now, 'yyyy-MM-dd'), isValid: false };
}

/** Milliseconds to the next full minute, at least 100. */
export function msToNextMinute(now: Date): number {
  return Math.max(100, 60_000 - (now.getSeconds() * 1000 + now.getMilliseconds()));
}
