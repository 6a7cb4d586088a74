// What the Today view shows: today's show of the tour, the records the user may see, the schedule's order,
// the guest counts and the description text its PDF prints.
import { sortScheduleItems, withoutSeconds } from '../schedule/scheduleOrder';
import { exportFileName, fileDate } from '../../documents/exports/fileNames';
import { HIDING_RECORD_MODE } from '../visibility/dayRecordVisibility';

type Row = Record<string, unknown>;

/** The show date of the tour whose date is today's local date ("yyyy-MM-dd"). */
export function todaysDay<D extends { date?: unknown }>(days: readonly D[], today: string): D | null {
  return days.find((day) => String(day.date ?? '').slice(0, 10) === today) ?? null;
}

/** A record restricted to selected users is shown only to the users it lists; everything else to everyone. */
export function visibleToUser<R extends Row>(records: readonly R[], userId: string | null | undefined): R[] {
  return records.filter((record) => {
    if (record.visibility_mode === HIDING_RECORD_MODE) return false;
    if (record.visibility_mode !== 'selected_users') return true;
    return Array.isArray(record.visible_user_ids) && !!userId && record.visible_user_ids.map(String).includes(userId);
  });
}

/** A guest entry with a non-empty `visible_to` only for the listed e-mails. */
export function guestsVisibleTo<R extends Row>(entries: readonly R[], email: string | null | undefined): R[] {
  const me = (email ?? '').trim().toLowerCase();
  return entries.filter((entry) => {
    const listed = Array.isArray(entry.visible_to) ? entry.visible_to.map((value) => String(value).trim().toLowerCase()) : [];
    return listed.length === 0 || (me !== '' && listed.includes(me));
  });
}

export function todaysSchedule<R extends Row>(items: readonly R[]): R[] {
  return sortScheduleItems(items as unknown as { date_offset?: string | null; start_time?: string | null }[]) as unknown as R[];
}

/** "✅ n approved" counts confirmed entries; "⏳ n pending approval" the pending ones. */
export function guestCounts(entries: readonly Row[]): { approved: number; pending: number } {
  return {
    approved: entries.filter((entry) => entry.status === 'confirmed').length,
    pending: entries.filter((entry) => entry.status === 'pending').length,
  };
}

/** The time an item prints: start, and " - " + end when different, without seconds. */
export function printedTime(start: unknown, end: unknown): string {
  const from = withoutSeconds(String(start ?? ''));
  const to = withoutSeconds(String(end ?? ''));
  return to && to !== from ? `${from} - ${to}` : from;
}

/** Rich text as the PDF prints it: line breaks kept, tags removed, entities and typography made plain. */
export function pdfPlainText(html: unknown): string {
  return String(html ?? '')
    .replace(/<br\s*\/?>/gi, '\n')
    .replace(/<\/(p|div|li|h[1-6])>/gi, '\n')
    .replace(/<[^>]*>/g, '')
    .replace(/&nbsp;/g, ' ')
    .replace(/&lt;/g, '<')
    .replace(/&gt;/g, '>')
    .replace(/&amp;/g, '&')
    .replace(/[←⟵]/g, '<')
    .replace(/[→⟶]/g, '>')
    .replace(/[–—]/g, '-')
    .replace(/[‘’]/g, "'")
    .replace(/[“”]/g, '"')
    .replace(/\u00a0/g, ' ')
    .replace(/\n{2,}/g, '\n')
    .trim();
}

/** "Today - Paris Arena - 2025-06-14.pdf" ("Sheet" when the day has no name). */
export function todayPdfFileName(dayName: unknown, today: string): string {
  return exportFileName(['Today', String(dayName ?? '').trim() || 'Sheet', fileDate(today)], 'pdf', 'Today');
}

/** "Saturday, June 14, 2025". */
export function longDate(date: Date): string {
  return date.toLocaleDateString('en-US', { weekday: 'long', month: 'long', day: 'numeric', year: 'numeric' });
}
