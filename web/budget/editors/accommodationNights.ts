// Date ranges of accommodation: the nights of a range and how an edited group's lines take new dates.

export function nightsOfRange(start: string, end: string): string[] {
  const nights: string[] = [];
  const cursor = new Date(`${start.slice(0, 10)}T00:00:00Z`);
  const stop = new Date(`${end.slice(0, 10)}T00:00:00Z`);
  if (Number.isNaN(cursor.getTime()) || Number.isNaN(stop.getTime())) return nights;
  while (cursor <= stop && nights.length < 366) {
    nights.push(cursor.toISOString().slice(0, 10));
    cursor.setUTCDate(cursor.getUTCDate() + 1);
  }
  return nights;
}

export interface GroupPlan<L> {
  /** Existing lines, by date, with the night each now takes. */
  moved: { line: L; date: string }[];
  /** Nights without a line yet. */
  added: string[];
  /** Lines beyond the new range. */
  removed: L[];
}

/** The group's lines sorted by date take the new nights in order; surplus lines go, missing nights are added. */
export function regroupNights<L extends { date?: string | null }>(lines: readonly L[], nights: readonly string[]): GroupPlan<L> {
  const sorted = [...lines].sort((a, b) => (a.date ?? '').localeCompare(b.date ?? ''));
  return {
    moved: sorted.slice(0, nights.length).map((line, i) => ({ line, date: nights[i] })),
    added: nights.slice(sorted.length),
    removed: sorted.slice(nights.length),
  };
}
