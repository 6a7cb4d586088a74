// The rules of the two-zone clock, apart from React: the time and the short zone name of an instant in a
// time zone, which rows are drawn, and when the display must redraw.

/** "HH:mm" (24-hour, en-GB) of `now` in `zone`; empty for an absent or unknown zone. */
export function zoneTime(zone: string | null | undefined, now: Date): string {
  if (!zone) return '';
  try {
    return new Intl.DateTimeFormat('en-GB', { timeZone: zone, hour: '2-digit', minute: '2-digit', hourCycle: 'h23' }).format(now);
  } catch {
    return '';
  }
}

/** The zone's short name in en-GB ("BST", "GMT+2"); empty for an absent or unknown zone. */
export function zoneAbbreviation(zone: string | null | undefined, now: Date): string {
  if (!zone) return '';
  try {
    const parts = new Intl.DateTimeFormat('en-GB', { timeZone: zone, timeZoneName: 'short' }).formatToParts(now);
    return parts.find((part) => part.type === 'timeZoneName')?.value ?? '';
  } catch {
    return '';
  }
}

/** The device's own zone, or nothing when the platform does not tell it. */
export function deviceTimeZone(): string | undefined {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || undefined;
  } catch {
    return undefined;
  }
}

export interface ClockRow {
  label: 'Local' | 'Home';
  time: string;
  abbreviation: string;
}

export interface ClockZones {
  localIana?: string | null;
  localAbbr?: string | null;
  homeIana?: string | null;
}

/** The rows drawn: "Local" in the local zone, "Home" in the home zone (else the device's, else UTC); a row without a time is left out. */
export function clockRows({ localIana, localAbbr, homeIana }: ClockZones, now: Date, deviceZone = deviceTimeZone()): ClockRow[] {
  const home = homeIana || deviceZone || 'UTC';
  const rows: ClockRow[] = [
    { label: 'Local', time: zoneTime(localIana, now), abbreviation: localAbbr ?? '' },
    { label: 'Home', time: zoneTime(home, now), abbreviation: zoneAbbreviation(home, now) },
  ];
  return rows.filter((row) => row.time !== '');
}

/** Milliseconds until the next minute boundary (a full minute exactly on one). */
export function untilNextMinute(now: Date): number {
  return 60_000 - (now.getTime() % 60_000);
}
