// Timestamps are compared as instants: the same moment may be written "…Z" by one side and "+00:00" by the
// other, and text order says nothing about which is later.

/** Epoch milliseconds of an ISO-8601 text, or null when it is not one. */
export function instantOf(value: unknown): number | null {
  if (typeof value !== 'string' || value === '') return null;
  const instant = Date.parse(value);
  return Number.isNaN(instant) ? null : instant;
}

export function sameInstant(a: unknown, b: unknown): boolean {
  const x = instantOf(a);
  const y = instantOf(b);
  return x !== null && y !== null ? x === y : a === b;
}

/**
 * `now`, or just after `previous` when the clock reads an instant that is not later (a clock set back): a
 * record's versions made on one device never go backwards.
 */
export function laterThan(previous: unknown, now: string): string {
  const before = instantOf(previous);
  const current = instantOf(now);
  if (before === null || current === null || current > before) return now;
  return new Date(before + 1).toISOString();
}
