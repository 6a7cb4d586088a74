// The current time in a zone, redrawn on each minute boundary (first at the next full minute, then every 60 s).
import { useEffect, useState } from 'react';
import { msToNextMinute, zonedNow, type ZonedNow } from './zonedNow';

/** @param zone an IANA zone, or null for the device's own time. */
export function useZonedNow(zone: string | null): ZonedNow {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    setNow(new Date());
    let interval: ReturnType<typeof setInterval> | undefined;
    const first = setTimeout(() => {
      setNow(new Date());
      interval = setInterval(() => setNow(new Date()), 60_000);
    }, msToNextMinute(new Date()));
    return () => {
      clearTimeout(first);
      if (interval !== undefined) clearInterval(interval);
    };
  }, [zone]);
  return zonedNow(zone, now);
}
