import { useEffect, useState } from 'react';
import { clockRows, untilNextMinute, type ClockZones } from './zoneClock';

export interface TimezoneClockProps extends ClockZones {
  /** Colours for a page that draws its own theme; without it the clock follows the document's theme. */
  lightMode?: boolean;
  align?: 'start' | 'end';
}

function palette(lightMode: boolean | undefined): { row: string; time: string } {
  if (lightMode === undefined) return { row: 'text-muted-foreground', time: 'text-foreground' };
  return lightMode ? { row: 'text-slate-600', time: 'text-slate-900' } : { row: 'text-slate-400', time: 'text-slate-100' };
}

/** The current minute, redrawn at every minute boundary. */
function useMinute(): Date {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    let interval: ReturnType<typeof setInterval> | undefined;
    const first = setTimeout(() => {
      setNow(new Date());
      interval = setInterval(() => setNow(new Date()), 60_000);
    }, untilNextMinute(new Date()));
    return () => {
      clearTimeout(first);
      if (interval !== undefined) clearInterval(interval);
    };
  }, []);
  return now;
}

/** Two small clocks: the local zone (with its given abbreviation) and the user's home zone. */
export function TimezoneClock({ localIana, localAbbr, homeIana, lightMode, align = 'end' }: TimezoneClockProps) {
  const now = useMinute();
  const rows = clockRows({ localIana, localAbbr, homeIana }, now);
  if (rows.length === 0) return null;
  const colours = palette(lightMode);
  return (
    <div
      data-testid="timezone-clock"
      className={`flex flex-col gap-0.5 font-mono text-xs ${align === 'start' ? 'items-start' : 'items-end'} ${colours.row}`}
    >
      {rows.map((row) => (
        <div key={row.label} className="flex gap-2">
          <span className="uppercase tracking-wide opacity-70">{row.label}</span>
          <span className={colours.time}>{row.time}</span>
          {row.abbreviation ? <span>{row.abbreviation}</span> : null}
        </div>
      ))}
    </div>
  );
}
