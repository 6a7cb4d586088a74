// The names the day-sheet PDFs are saved under.
import { sanitiseFileName } from '../../documents/exports/fileNames';
import { todayKey } from '../../tours/calendar/calendarDays';

/** The export's cleaning, and a percent sign too (a name with one is read as an encoded address by some shells). */
export function safeFileName(name: string): string {
  return sanitiseFileName(name).replace(/%/g, '-');
}

export interface NamedDay {
  name?: string | null;
  date?: string | null;
}

/** One day: its name + " - " + date, or artist - tour - date for a day without a name. */
export function dayFileName(day: NamedDay, artistName: string | null | undefined, tourName: string | null | undefined, today = todayKey()): string {
  const date = day.date || today;
  const stem = day.name?.trim() ? day.name.trim() + ' - ' + date : (artistName || 'Artist') + ' - ' + (tourName || 'Tour') + ' - ' + date;
  return safeFileName(stem + '.pdf');
}

export function daysFileName(artistName: string | null | undefined, tourName: string | null | undefined): string {
  return safeFileName((artistName || 'Artist') + ' - ' + (tourName || 'Tour') + ' - Day Sheets.pdf');
}
