// The calendar's spreadsheet: which entries go in, the workbook and its file name.
import { cleanFileName, fileDate } from '../../documents/exports/fileNames';
import { format } from 'date-fns';
import type { CalendarEntry } from './calendarEntries';
import { localDay } from './calendarDays';

export interface ExportChoice {
  from: string;
  to: string;
  artistIds: readonly string[];
  dayTypes: readonly string[];
}

/** Entries from `from` to `to` inclusive (compared as text), of a chosen artist and day type (all when none). */
export function exportRows(entries: readonly CalendarEntry[], choice: ExportChoice): CalendarEntry[] {
  return entries
    .filter(
      (entry) =>
        entry.date >= choice.from &&
        entry.date <= choice.to &&
        choice.artistIds.includes(entry.artistId) &&
        (choice.dayTypes.length === 0 || choice.dayTypes.includes(entry.dayType)),
    )
    .sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
}

export const exportFileName = (from: string, to: string): string => cleanFileName(`Calendar_${fileDate(from)}_to_${fileDate(to)}`, 'xlsx', 'Calendar');

export async function calendarWorkbook(rows: readonly CalendarEntry[], now: Date = new Date()): Promise<ArrayBuffer> {
  const { default: ExcelJS } = await import('exceljs');
  const workbook = new ExcelJS.Workbook();
  workbook.creator = 'Tourvane';
  workbook.created = now;
  const sheet = workbook.addWorksheet('Calendar');
  sheet.columns = [
    { header: 'Day', key: 'day', width: 6 },
    { header: 'Date', key: 'date', width: 12 },
    { header: 'Artist', key: 'artist', width: 22 },
    { header: 'Tour', key: 'tour', width: 28 },
    { header: 'Venue', key: 'venue', width: 32 },
    { header: 'City, Country', key: 'place', width: 32 },
  ];
  const header = sheet.getRow(1);
  header.height = 20;
  header.eachCell((cell) => {
    cell.font = { bold: true, color: { argb: 'FFFFFFFF' } };
    cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: 'FF1F2933' } };
    cell.alignment = { vertical: 'middle' };
  });
  rows.forEach((entry, index) => {
    const day = localDay(entry.date);
    const row = sheet.addRow({
      day: day ? format(day, 'EEE') : '',
      date: entry.date,
      artist: entry.artistName,
      tour: entry.tourName,
      venue: entry.venueName,
      place: [entry.city, entry.country].filter(Boolean).join(', '),
    });
    if (index % 2 === 1) {
      row.eachCell({ includeEmpty: true }, (cell) => {
        cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: 'FFF5F6F8' } };
      });
    }
  });
  return (await workbook.xlsx.writeBuffer()) as ArrayBuffer;
}

/** The feed link and its calendar-app ("webcal://") form. */
export function feedLinks(productSiteUrl: string, token: string): { link: string; appLink: string } {
  const link = `${productSiteUrl.replace(/\/+$/, '')}/calendar/${token}.ics`;
  return { link, appLink: link.replace(/^[a-z][a-z0-9+.-]*:\/\//i, 'webcal://') };
}
