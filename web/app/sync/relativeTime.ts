// How long ago a queue entry was made, in the compact form the queue list shows ("45s ago", "3h ago").

const MINUTE = 60;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

export function relativeTime(iso: string, now: number = Date.now()): string {
  const at = Date.parse(iso);
  // A clock set back or an unreadable stamp still gives a sensible "0s ago" rather than a negative age.
  const seconds = Number.isNaN(at) ? 0 : Math.max(0, Math.floor((now - at) / 1000));
  if (seconds < MINUTE) return seconds + 's ago';
  if (seconds < HOUR) return Math.floor(seconds / MINUTE) + 'm ago';
  if (seconds < DAY) return Math.floor(seconds / HOUR) + 'h ago';
  return Math.floor(seconds / DAY) + 'd ago';
}
