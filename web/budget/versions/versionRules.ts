// Rules of the budget's versions: when the page takes a baseline, how a version is named, dated and grouped.

export const AUTOSNAPSHOT_DEBOUNCE_MS = 180_000;
export const BASELINE_AGE_MS = 1_800_000;
/** The note of the automatic version the page takes when it opens. */
export const BASELINE_NOTE = 'Baseline';
export const WATCHED_QUERY_KEYS = [
  'budgetLineItems', 'salaries', 'accommodations', 'busExpenses', 'incomes', 'expenses', 'manualActuals',
  'actualAdjustments', 'budgetAllocations', 'customBudgetCategories', 'scenarios',
] as const;

/** A baseline is taken when the tour has no version, or its newest is older than 30 minutes. */
export function needsBaseline(newestCreatedAt: string | null | undefined, now: number): boolean {
  if (!newestCreatedAt) return true;
  const at = Date.parse(newestCreatedAt);
  return !Number.isFinite(at) || now - at > BASELINE_AGE_MS;
}

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;

export function relativeTime(iso: string, now: number): string {
  const at = Date.parse(iso);
  const minutes = Math.floor((now - at) / 60_000);
  if (minutes < 1) return 'Just now';
  if (minutes < 60) return `${plural(minutes, 'min')} ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${plural(hours, 'hour')} ago`;
  const days = Math.floor(hours / 24);
  if (days < 7) return `${plural(days, 'day')} ago`;
  return new Date(at).toLocaleDateString(undefined, { day: 'numeric', month: 'short', year: 'numeric' });
}

/** The day group of a version: whole days between local midnights. */
export function dayBucket(iso: string, now: number): string {
  const at = new Date(iso);
  const midnight = (d: Date) => new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
  const days = Math.round((midnight(new Date(now)) - midnight(at)) / 86_400_000);
  if (days <= 0) return 'Today';
  if (days === 1) return 'Yesterday';
  if (days < 7) return 'Earlier this week';
  if (days < 14) return 'Last week';
  if (days < 30) return 'Earlier this month';
  if (days < 365) return at.toLocaleDateString(undefined, { month: 'long', year: 'numeric' });
  return String(at.getFullYear());
}

export function versionTitle(version: { change_note?: string | null; is_auto?: boolean | null; created_at: string }): string {
  if (version.change_note) return version.change_note;
  if (version.is_auto) return `Autosave · ${new Date(version.created_at).toLocaleTimeString(undefined, { hour: 'numeric', minute: '2-digit' })}`;
  return 'Untitled version';
}
