// The names the day-sheet PDFs are saved under.
import { exportFileName, fileDate } from '../../documents/exports/fileNames';
import { todayKey } from '../../tours/calendar/calendarDays';

/** A percent sign becomes "-" too (a name with one is read as an encoded address by some shells). */
const withoutPercent = (text: string | null | undefined) => (text ?? '').replace(/%/g, '-').trim();

export interface NamedDay {
  name?: string | null;
  date?: string | null;
}

/** One day: its name + " - " + date, or artist - tour - date for a day without a name. */
export function dayFileName(day: NamedDay, artistName: string | null | undefined, tourName: string | null | undefined, today = todayKey()): string {
  const date = fileDate(day.date) || today;
  const name = withoutPercent(day.name);
  const parts = name ? [name, date] : [withoutPercent(artistName) || 'Artist', withoutPercent(tourName) || 'Tour', date];
  return exportFileName(parts, 'pdf', 'Day Sheet');
}

export function daysFileName(artistName: string | null | undefined, tourName: string | null | undefined): string {
  return exportFileName([withoutPercent(artistName) || 'Artist', withoutPercent(tourName) || 'Tour', 'Day Sheets'], 'pdf', 'Day Sheets');
}
