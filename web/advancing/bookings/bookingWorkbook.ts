// The bookings as a workbook: a "Travel" and an "Accommodation" sheet (each only with bookings), every date
// group under a dark date row with its header row, one row per passenger, alternate rows shaded.
import type ExcelJS from 'exceljs';
import { dayMonthYear, groupBookingsByDate, type BookingGroup } from './bookingDisplay';
import { isTravelBooking, type AdvanceBooking } from './bookingRecord';
import { ACCOMMODATION_SHEET_COLUMNS, TRAVEL_SHEET_COLUMNS, accommodationSheetRows, travelSheetRows, type ExportNames } from './bookingExportRows';

export const EXPORT_COLOURS = {
  primary: 'FF1E293B',
  headerFill: 'FFF1F5F9',
  headerText: 'FF334155',
  text: 'FF1E293B',
  muted: 'FF64748B',
  border: 'FFE2E8F0',
  light: 'FFF8FAFC',
  white: 'FFFFFFFF',
} as const;

const fill = (argb: string): ExcelJS.Fill => ({ type: 'pattern', pattern: 'solid', fgColor: { argb } });

interface SheetPlan {
  name: string;
  suffix: string;
  columns: readonly (readonly [string, number])[];
  rows: (booking: AdvanceBooking) => string[][];
}

function writeSheet(workbook: ExcelJS.Workbook, plan: SheetPlan, groups: BookingGroup[], names: ExportNames) {
  const sheet = workbook.addWorksheet(plan.name);
  const width = plan.columns.length;
  sheet.columns = plan.columns.map(([, columnWidth]) => ({ width: columnWidth }));
  const banner = (rowNumber: number, text: string, height: number, font: Partial<ExcelJS.Font>, background: string) => {
    sheet.mergeCells(rowNumber, 1, rowNumber, width);
    const row = sheet.getRow(rowNumber);
    row.height = height;
    const cell = row.getCell(1);
    cell.value = text;
    cell.font = font;
    cell.fill = fill(background);
    cell.alignment = { vertical: 'middle', horizontal: 'left', indent: 1 };
  };
  banner(1, names.artistName || 'Artist', 35, { bold: true, size: 18, color: { argb: EXPORT_COLOURS.white } }, EXPORT_COLOURS.primary);
  banner(2, (names.tourName || 'Tour') + ' — ' + plan.suffix, 26, { size: 12, color: { argb: EXPORT_COLOURS.muted } }, EXPORT_COLOURS.headerFill);
  let next = 4;
  for (const group of groups) {
    banner(next, group.date ? dayMonthYear(group.date) : 'No Date', 30, { bold: true, size: 11, color: { argb: EXPORT_COLOURS.white } }, EXPORT_COLOURS.primary);
    next += 1;
    const header = sheet.getRow(next);
    header.height = 24;
    plan.columns.forEach(([title], index) => {
      const cell = header.getCell(index + 1);
      cell.value = title;
      cell.font = { bold: true, size: 9, color: { argb: EXPORT_COLOURS.headerText } };
      cell.fill = fill(EXPORT_COLOURS.headerFill);
      cell.border = { bottom: { style: 'medium', color: { argb: EXPORT_COLOURS.primary } } };
    });
    next += 1;
    let shade = false;
    for (const booking of group.bookings) {
      for (const values of plan.rows(booking)) {
        const row = sheet.getRow(next);
        values.forEach((value, index) => {
          const cell = row.getCell(index + 1);
          cell.value = value;
          cell.font = { size: 10, color: { argb: EXPORT_COLOURS.text } };
          cell.border = { bottom: { style: 'thin', color: { argb: EXPORT_COLOURS.border } } };
          if (shade) cell.fill = fill(EXPORT_COLOURS.light);
        });
        shade = !shade;
        next += 1;
      }
    }
    next += 1;
  }
}

/** Groups by date as the tab does, keeping only the chosen dates' groups and the undated one. */
export function exportGroups(bookings: readonly AdvanceBooking[], chosen: ReadonlySet<string> | null): BookingGroup[] {
  return groupBookingsByDate(bookings).filter((group) => group.date === null || chosen === null || chosen.has(group.date));
}

export async function bookingWorkbook(bookings: readonly AdvanceBooking[], chosen: ReadonlySet<string> | null, names: ExportNames): Promise<ExcelJS.Workbook> {
  const { default: Excel } = await import('exceljs');
  const workbook = new Excel.Workbook();
  workbook.creator = 'Tourvane';
  const travel = bookings.filter(isTravelBooking);
  const hotels = bookings.filter((booking) => !isTravelBooking(booking));
  if (travel.length > 0) writeSheet(workbook, { name: 'Travel', suffix: 'Travel', columns: TRAVEL_SHEET_COLUMNS, rows: travelSheetRows }, exportGroups(travel, chosen), names);
  if (hotels.length > 0)
    writeSheet(workbook, { name: 'Accommodation', suffix: 'Accommodation', columns: ACCOMMODATION_SHEET_COLUMNS, rows: accommodationSheetRows }, exportGroups(hotels, chosen), names);
  return workbook;
}
